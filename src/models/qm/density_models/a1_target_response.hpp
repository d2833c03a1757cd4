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

// The same derivatives by the explicit second-derivative tensors of the
// residual (directional kernels, flag 1; floor 2^-24 |h_max|, 2^-24 when
// |h_max| < 1), with intermediates by type: 0 u = dE_F/dq, v = d2E_F/dq dq;
// 1 u = r_q^T 1, v = sum_a r_qq[a]; 2 as 1 plus (sum_a r_xq[a])^T w; -1 g,
// dg/dq; -2 X 1 and r_xq summed over the parameters; -3 the same over the
// values only (plus r_xx so summed, times w); -4 p = -(X^T X)^+ g and dp/dq;
// -5 lambda and dlambda/dq. u has L (types >= 0) or m entries, v (when not
// null) L x L or m x L. A type outside -5 .. 2 is refused with one line.
void qm_t_uvDDa1_2(double* u, double* v, const double* c, const double* a, const double* F, const double* q,
                   const int32_t* offsets, int L, int type);
// u against differences of E (type 0) and v against differences of u
// (step 2^-12), the parameters re-solved when reopt is not 0; "max = ".
void qm_t_uvDDa1_test(double* c, double* a, const double* F, double* q, const int32_t* offsets, int L, int type,
                      int reopt);

}  // namespace qv
