// Residual derivatives by the block targets and by F, weighted by the
// multipliers lambda (residual layout; Lambda_i the symmetric block of
// block i, diagonal not halved, S = lambda . r), and the first-order
// response of the a1 density: the total derivatives of E = tr(W D) by F and
// by the targets along the solution of r = 0. flag as in a1_residual.hpp.
#pragma once

#include <cstdint>

namespace qv {

// dr = sum_i u_i dr/dq_i.
void qm_t_DQa1(double* dr, const double* c, const double* a, const double* F, const double* q, const double* u,
               const int32_t* offsets, int L, int flag);
// dr = the change of r along a change G of F (packed), targets fixed.
void qm_t_DZa1(double* dr, const double* c, const double* a, const double* F, const double* G, const double* q,
               const int32_t* offsets, int L, int flag);
// gF += dS/dF (full-matrix convention).
void qm_t_PDDa1(double* gF, const double* F, const double* lambda, const double* c, const double* a, const double* q,
                const int32_t* offsets, int L, int flag);
// gq_i += dS/dq_i.
void qm_t_UDDa1(double* gq, const double* lambda, const double* c, const double* a, const double* F, const double* q,
                const int32_t* offsets, int L, int flag);
// T (m x L): column i = dr/dq_i, frame form.
void qm_t_DQa1n(double* T, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                int L);
// v_i += u_i <Lambda_i Q_i, Q_i> = u_i d2S/dq_i2; H (packed L x L) gets them
// on its diagonal (targets of different blocks do not couple).
void qm_t_VQa1(double* v, const double* lambda, const double* c, const double* a, const double* u,
               const int32_t* offsets, int L, int flag);
void qm_t_VQQa1(double* H, const double* lambda, const double* c, const double* a, const int32_t* offsets, int L,
                int flag);
// One-total forms: the change of r along G, and gF += dS/dF, total N fixed.
void qm_t_DZa1Q(double* dr, const double* c, const double* a, const double* F, const double* G, const int32_t* offsets,
                int L, double N, int flag);
void qm_t_PDDa1Q(double* gF, const double* F, const double* lambda, const double* c, const double* a,
                 const int32_t* offsets, int L, double N, int flag);
// gF = dE/dF and gq = dE/dq of E = tr(W D) along r(c, a; F, q) = 0 (W held
// fixed), by the multipliers X^T lambda = -g through the floored normal
// matrix; c and a must solve r = 0 in the frame form.
void qm_t_PuDDa1_1p(double* gF, double* gq, const double* c, const double* a, const double* W, const double* F,
                    const double* q, const int32_t* offsets, int L);

}  // namespace qv
