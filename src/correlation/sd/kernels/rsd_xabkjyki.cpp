// Restricted R_abij = e R + c sum_k X_abkj Y_ki (mode -1: Y_ik).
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
void singles_XabkjYki(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool transpose);
}  // namespace sd

void rsd_XabkjYki(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::singles_XabkjYki(R, X, Y, No, No, Nv, c, e, Nv, mode == -1);
}

}  // namespace qv
