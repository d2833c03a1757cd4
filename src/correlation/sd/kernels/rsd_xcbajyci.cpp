// Restricted R_abij = sum_c X_cbaj Y_ci (mode -1: X_bcaj), overwritten.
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

void rsd_XcbajYci(const char* R, const char* X, const char* Y, int No, int Nv, int mode) {
  usd_XcbajYci(R, X, Y, No, No, Nv, Nv, Nv, mode);
}

}  // namespace qv
