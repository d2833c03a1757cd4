// The zeroth-order energy of the QM model on one process (hartree) with
// its nuclear gradient and Hessian (bohr), and the adders of 3 x 3 atom
// blocks into a packed 3n x 3n Hessian.
#pragma once

#include <cstdint>

namespace qv {

// mode >= 0 all terms, -1 pair and three-centre terms, <= -2 three-centre only.
void qm_E0_1p(double* energy, const double* X, const int32_t* Z, const char* qmdata, int n, int mode);
void qm_Ex0_1p(double* gradient, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_Exx0_1p(double* hessian, const double* X, const int32_t* Z, const char* qmdata, int n);
// x S (six lower-triangle values) into the block of atoms a, b.
void qm_add6(double* hessian, const double* S, int a, int b, double x);
// x B (B[r][c] = d2 / d(R_b)_r d(R_a)_c, row-major) into the block (b, a).
void qm_add9(double* hessian, const double* B, int a, int b, double x);

}  // namespace qv
