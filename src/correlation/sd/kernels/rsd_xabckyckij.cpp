// Restricted R_abij += c sum_ck X_abck Y_ckij.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/particle_hole.hpp"

namespace qv {

void rsd_XabckYckij(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  usd_XabckYckij(R, X, Y, No, No, Nv, c, Nv);
}

}  // namespace qv
