// Restricted hole-hole ladder R_abij += sum_kl X_ijkl Y_abkl.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/pair_pair.hpp"

namespace qv {

void rsd_XijklYabkl(const char* R, const char* X, const char* Y, int No, int Nv) {
  usd_XijklYabkl(R, X, Y, No, No, Nv, 1.0, Nv);
}

}  // namespace qv
