// Restricted R_abij += sum_nm C_na X_nmij C_mb.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/three_operand.hpp"

namespace qv {

void rsd_CnaCnbXnnij(const char* R, const char* X, const char* C, int N, int Nc, int No, int Nv) {
  usd_CnaCnbXnnij(R, X, C, C, N, Nc, No, No, Nv, Nv);
}

}  // namespace qv
