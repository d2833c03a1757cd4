// Restricted R_abcj = e R + c sum_i (2 X_abij - X_baij) Y_ci.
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
void singles_XabijYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool adapt);
}  // namespace sd

void rsd_XabijYci(const char* R, const char* X, const char* Y, int No, int Nv, double c, double e) {
  sd::singles_XabijYci(R, X, Y, No, No, Nv, c, e, Nv, true);
}

}  // namespace qv
