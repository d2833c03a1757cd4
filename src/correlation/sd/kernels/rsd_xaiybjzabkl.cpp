// Restricted R_ijkl = sum_ab X_ai Y_bj Z_abkl (+ the X, Y exchanged term).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/three_operand.hpp"

namespace qv {

void rsd_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int No, int Nv, int flag) {
  sd::three_XaiYbjZabkl(R, Z, X, Y, No, No, Nv, Nv, flag != 0);
}

}  // namespace qv
