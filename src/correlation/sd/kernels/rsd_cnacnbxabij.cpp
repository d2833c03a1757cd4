// Restricted back-transformation R_nmij = sum_ab C_na X_abij C_mb.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/three_operand.hpp"

namespace qv {

void rsd_CnaCnbXabij(const char* X, const char* R, const char* C, int N, int Nc, int No, int Nv) {
  usd_CnaCnbXabij(X, R, C, C, N, Nc, No, No, Nv, Nv);
}

}  // namespace qv
