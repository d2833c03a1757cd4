// Restricted R_ijkl = c sum_a Y_ai X_ajkl.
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

// Runs the general kernel usd_XajklYai with No in both size arguments ahead of Nv, and hands on Nv
// and c unchanged.
void rsd_XajklYai(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  usd_XajklYai(R, X, Y, No, No, Nv, c);
}

}  // namespace qv
