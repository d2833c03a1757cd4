// Gauss-Newton solves of the a and a0 idempotency residuals, on every
// process (the master's arrays used and changed; the normal matrix's
// product and diagonalisation shared), as the a1 solve: eigenvalues of X^T
// X floored at 2^-32 max(1, |h_max|), a restricted step, one more line
// under a negative counter after convergence, 0 when the largest residual
// reached thr, 1 after maxit steps, for maxit <= 0 and at the first
// non-finite residual. print < 0 silent, >= 0 one line per pass, > 0 also
// the final matrices.
#pragma once

#include <cstdint>

namespace qv {

// The a model: the packed per-atom blocks d, one total N; step bound 1/64.
int qm_t_DDa_opt2(double* d, const double* F, const int32_t* offsets, int L, int maxit, int print, double N,
                  double thr);
// The a0 model over the group values of qm_t_Da0_B's type mode (a set to
// its group means first): q per-atom targets, or q null for one total N
// with the pair weights z, zc; a = sqrt(b^2 + t^2) when t > 0; step bound
// 1/16. Prints "N=n L=groups" when print >= 0.
int qm_t_DDa0_opt2(double* a, const double* F, const double* z, const double* zc, const double* q,
                   const int32_t* offsets, double N, double t, double thr, int L, int mode, int maxit, int print);
// The same with the step bound 1/64, always printing "N= L="; x unread.
int qm_t_DDa0_1_opt2(double* x, double* a, const double* F, const double* z, const double* zc, const double* q,
                     const int32_t* offsets, double N, double t, double thr, int L, int mode, int maxit, int print);
// Prints the a0 Jacobian by unit directions ("G:"), the transposed products
// ("G:") and "max=" of the first less the transpose of the second.
void qm_t_ADXa0_test(const double* a, const double* F, const double* z, const double* zc, const double* q,
                     const int32_t* offsets, double N, int L);

}  // namespace qv
