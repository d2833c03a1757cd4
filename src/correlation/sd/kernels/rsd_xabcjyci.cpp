// Restricted R_abij += c sum_c X_abcj Y_ci.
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

// Runs the unrestricted kernel with both occupied extents set to No and both virtual extents to
// Nv; c passes through unchanged and no buffer is held here.
void rsd_XabcjYci(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  usd_XabcjYci(R, X, Y, No, No, Nv, c, Nv);
}

}  // namespace qv
