// Shell-by-shell rotation of blocks into the molecular frame: the rotation
// block R_l of degree l (row-major (2l + 1)^2, from rotCll) applied to the
// shell index of an operand, through tables indexed by l = 0 .. 3.
#pragma once

namespace qv {

// C = R_l A (accumulate: C += R_l A); A, C in column form, (2l + 1) x n.
using MulNL = void (*)(const double* A, const double* R, double* C, int n, int accumulate);
// C = A R_l^T (accumulate: C += A R_l^T); A, C in row form, n x (2l + 1).
using MulLN = void (*)(const double* R, const double* A, double* C, int n, int accumulate);

void qm_mulAC0(const double* A, const double* R, double* C, int n, int accumulate);
void qm_mulAC1(const double* A, const double* R, double* C, int n, int accumulate);
void qm_mulAC2(const double* A, const double* R, double* C, int n, int accumulate);
void qm_mulAC3(const double* A, const double* R, double* C, int n, int accumulate);
void qm_mulCA0(const double* R, const double* A, double* C, int n, int accumulate);
void qm_mulCA1(const double* R, const double* A, double* C, int n, int accumulate);
void qm_mulCA2(const double* R, const double* A, double* C, int n, int accumulate);
void qm_mulCA3(const double* R, const double* A, double* C, int n, int accumulate);

extern const MulNL qm_mulNL[4];
extern const MulLN qm_mulLN[4];

}  // namespace qv
