// Restricted R_abij += c sum_kl X_klij Y_abkl.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/pair_pair.hpp"

namespace qv {

void rsd_XklijYabkl(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  usd_XklijYabkl(R, X, Y, No, No, Nv, c, Nv);
}

}  // namespace qv
