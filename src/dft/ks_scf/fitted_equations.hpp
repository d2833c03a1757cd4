// Solution of the density-fit equations A x = b with the factorised fit
// metric "invA" of the Kohn-Sham SCF, for k right-hand sides of m values
// one after another. Master (no messages).
#pragma once

namespace qv {

// Doubles of the factorised metric for a mode: m(m+1)/2, plus 2m (the
// diagonal and off-diagonal of the tridiagonal form) unless mode is 0.
long long dfeqn_size(int m, int mode);
// Factorises the packed metric A in place on this process: mode 0 the root-
// free triangular L D L^T, any other the Householder tridiagonal reduction
// (its diagonal and off-diagonal behind the packed matrix).
void dfeqn_factor(double* A, int m, int mode);
// x = A^-1 b (mode 0), (A + shift)^-1 b (mode 1), or the shifted solution
// with one refinement step towards A^-1 b (any other mode, second order in
// the shift). x may be b; otherwise b is left unchanged.
void dfeqn(const double* factor, double* x, const double* b, int m, int k, int mode, double shift);

}  // namespace qv
