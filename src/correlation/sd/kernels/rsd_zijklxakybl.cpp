// Restricted R_abij += c sum_kl Z_ijkl X_ak Y_bl (+ the X, Y exchanged term).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/three_operand.hpp"

namespace qv {

void rsd_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int No, int Nv, double c, int flag) {
  sd::three_ZijklXakYbl(R, Z, X, Y, No, No, c, Nv, Nv, flag != 0);
}

}  // namespace qv
