// Restricted occupied intermediate R_klij = e R + c sum_ab X_abkl Y'_abij,
// Y' = 2 Y - Y^T in each pair block for mode -2.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "correlation/sd/kernels/pair_pair.hpp"

namespace qv {

void rsd_XabklYabij(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  sd::pp_XabklYabij(R, X, Y, No, No, Nv, c, e, Nv, mode == -2);
}

}  // namespace qv
