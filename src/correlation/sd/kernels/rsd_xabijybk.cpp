// Restricted R_akij = e R + c sum_b X'_abij Y_bk, X' = 2X - X^T for mode -2.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
void singles_XabijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool adapt, bool scaled);
}  // namespace sd

void rsd_XabijYbk(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::singles_XabijYbk(R, X, Y, No, No, Nv, c, e, Nv, mode == -2, true);
}

}  // namespace qv
