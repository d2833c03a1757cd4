// Restricted R_abij = e R + c sum_c Y_ca X_cbij (mode -1: Y_ac).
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
void singles_XcbijYca(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      int mode);
}  // namespace sd

void rsd_XcbijYca(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::singles_XcbijYca(R, X, Y, No, No, Nv, c, e, Nv, mode);
}

}  // namespace qv
