// Target response of the a1 band energy E_F = tr(F D) along the solution of
// r(x; F, q) = 0: its first and second total derivatives by the block
// targets q (multipliers through the floored pseudo-inverse of X^T X, floor
// 2^-40 |h_max|, 2^-80 when |h_max| < 2^-40), the Newton search over target
// displacements q = q0 + M dq, and its finite-difference check. On every
// process (the master's arrays; products and diagonalisations shared, their
// operands broadcast first so that any number of processes gives the same
// numbers).
#pragma once

#include <cstdint>

namespace qv {

// E = E_F, gq = dE_F/dq, Hq (packed L x L, when the master's is not null) =
// d2E_F/dq dq. flag 0: the frame-form all-parameter kernels; otherwise the
// directional kernels with that flag (the parameters solving r = 0 for it).
void qm_t_uDDa1_2(double* E, double* gq, double* Hq, const double* c, const double* a, const double* F,
                  const double* q, const int32_t* offsets, int L, int flag);
// Restricted Newton steps (largest component 1/8) on dq, re-solving c, a at
// every pass; converged when max |M gq| reaches thr, one more pass then
// prints its line with the negative counter. q receives q0 + M dq.
void qm_t_uDDa1_opt2(double* c, double* a, const double* F, double* q, const double* q0, const double* M, double* dq,
                     const int32_t* offsets, int L, int flag, int maxit, double thr);
// gq and Hq against central differences (step 2^-12) with re-solved
// parameters ("u(i) = value (diff)", "v:" rows beside their differences).
void qm_t_uDDa1_test(double* c, double* a, const double* F, double* q, const int32_t* offsets, int L, int flag);

}  // namespace qv
