// Gradient and directional change of S = lambda . r, the a1 idempotency
// residual (a1_residual.hpp) weighted by multipliers lambda in its layout
// (block i the packed lower triangle of the symmetric Lambda_i, diagonal not
// halved, so S = (1/2) sum tr(Lambda_i R_i)). gc in the layout of c, ga of
// a, angle gradients of qm_t_carot's angles; flag as for the residual.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_AGDa1(double* gc, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                const double* q, const int32_t* offsets, int L, int flag);
void qm_t_AGDa1o(double* gtheta, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                 const double* q, const int32_t* offsets, int L, int flag);
// Change of (gc, ga) along (dc, da), lambda and F fixed.
void qm_t_AGXa1(double* gcx, double* gax, const double* c, const double* a, const double* dc, const double* da,
                const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag);
// The angle Hessian of S at zero (R exp(K)) times (dtheta, da).
void qm_t_AGXa1o(double* gthetax, double* gax, const double* c, const double* a, const double* dtheta, const double* da,
                 const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag);

// The packed m x m Hessian of S by all angles and values, frame form (lambda
// in the frames), block pair by block pair.
void qm_t_AGXa1n(double* H, const double* c, const double* a, const double* lambda, const double* F, const double* q,
                 const int32_t* offsets, int L);

// sigma_i = dS/dq_i = <Lambda_i (D_ii - I/2), Qhat_i>, Qhat_i = X(I) / tr X(I)
// the response of block i to its target. DGQa1: the gradient of sum_i u_i
// sigma_i by c and a (written block by block).
void qm_t_DGQa1(double* gc, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                const double* q, const double* u, const int32_t* offsets, int L, int flag);
void qm_t_DGQa1o(double* gtheta, double* ga, const double* c, const double* a, const double* lambda, const double* F,
                 const double* q, const double* u, const int32_t* offsets, int L, int flag);
// v_i = the change of sigma_i along (dc, da), lambda fixed (written).
void qm_t_DUXa1(double* v, const double* c, const double* a, const double* dc, const double* da, const double* lambda,
                const double* F, const double* q, const int32_t* offsets, int L, int flag);
void qm_t_DUXa1o(double* v, const double* c, const double* a, const double* dtheta, const double* da,
                 const double* lambda, const double* F, const double* q, const int32_t* offsets, int L, int flag);
// T (L x m, row i the m doubles at i m) = d sigma_i / dx, frame form.
void qm_t_DUXa1n(double* T, const double* c, const double* a, const double* lambda, const double* F, const double* q,
                 const int32_t* offsets, int L);

}  // namespace qv
