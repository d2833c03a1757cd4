// Gauss-Newton solve of the a1 idempotency residual r(c, a) = 0 (per-block
// targets q, or with q null one total N): the normal matrix X^T X is
// diagonalised, its small eigenvalues floored and a restricted step of
// largest component 1/64 taken in the angles of c and the values a (a_k =
// sqrt(b_k^2 + t^2) when the lower bound t > 0). Returns 0 when the largest
// |r_i| reached thr, 1 after maxit steps, for maxit <= 0 (nothing done) and
// at the first non-finite residual. print < 0 silent, >= 0 one line per
// evaluation, > 0 also the final matrices.
#pragma once

#include <cstdint>

namespace qv {

// One process, no messages (the single-process energy's road).
int qm_t_DDa1_opt2_1p(double* c, double* a, const double* F, const double* q, const int32_t* offsets, int L, double N,
                      double t, double thr, int maxit, int print);

// The same on every process (the master's arrays used and changed; the
// normal matrix's product and diagonalisation shared): mode <= 0 the frame
// form with all columns at once (q required), mode > 0 the atom-basis form
// column by column. Every process returns the same value.
int qm_t_DDa1_opt2(double* c, double* a, const double* F, const double* q, const int32_t* offsets, int L, double N,
                   double t, double thr, int mode, int maxit, int print);

// Prints the residual ("d(..):" per block) and, for every element of c and
// a (1-based "%3d:"), the analytic change of r beside analytic minus the
// central difference (step 2^-16), then "max = " of those differences.
void qm_t_DDa1_test(const double* c, const double* a, const double* F, const double* q, const int32_t* offsets, int L,
                    int flag);

}  // namespace qv
