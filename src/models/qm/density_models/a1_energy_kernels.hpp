// Linear energy E = tr(W D) of the a1 density D(c, a; F, q) for a symmetric
// weight W (packed over N functions): value, parameter gradients (elements
// of c and values a; the o forms as block angles), the change of the
// gradient of tr(F D) along a direction, the gradient by F (full-matrix
// convention: dE = sum over all N^2 elements of gF dF), the target gradient
// U_i = dE/dq_i and its change. Atom basis throughout. Q forms: one total N
// with a common multiplier.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_EDa1(double* E, const double* c, const double* a, const double* W, const double* F, const double* q,
               const int32_t* offsets, int L);
void qm_t_GDa1(double* gc, double* ga, const double* c, const double* a, const double* W, const double* F,
               const double* q, const int32_t* offsets, int L);
void qm_t_GDa1o(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* F,
                const double* q, const int32_t* offsets, int L);
void qm_t_GDa1Q(double* gc, double* ga, const double* c, const double* a, const double* W, const double* F,
                const int32_t* offsets, int L, double N);
void qm_t_GDa1Qo(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* F,
                 const int32_t* offsets, int L, double N);
// Change along (dc, da) of the gradient of tr(F D), F fixed as the weight.
void qm_t_YDa1(double* gcx, double* gax, const double* c, const double* a, const double* dc, const double* da,
               const double* F, const double* q, const int32_t* offsets, int L);
// Its angle form: the Hessian of tr(F D) by the parameters times (dtheta, da).
void qm_t_YDa1o(double* gthetax, double* gax, const double* c, const double* a, const double* dtheta, const double* da,
                const double* F, const double* q, const int32_t* offsets, int L);
void qm_t_PDa1(double* gF, const double* W, const double* c, const double* a, const int32_t* offsets, int L);
void qm_t_PDa1Q(double* gF, const double* W, const double* c, const double* a, const int32_t* offsets, int L);
void qm_t_UDa1(double* gq, const double* c, const double* a, const double* W, const int32_t* offsets, int L);
void qm_t_UXa1(double* v, const double* c, const double* a, const double* dc, const double* da, const double* W,
               const int32_t* offsets, int L);
void qm_t_UXa1o(double* v, const double* c, const double* a, const double* dtheta, const double* da, const double* W,
                const int32_t* offsets, int L);
// Gradient of sum_i u_i U_i by c and a (W fixed).
void qm_t_GQa1(double* gc, double* ga, const double* c, const double* a, const double* W, const double* u,
               const int32_t* offsets, int L);
void qm_t_GQa1o(double* gtheta, double* ga, const double* c, const double* a, const double* W, const double* u,
                const int32_t* offsets, int L);
// T (L x m, row i the m doubles at i m, written) = dU_i / dx: the block's
// angles at their places, its values at Nr + offsets[i].
void qm_t_GQa1n(double* T, const double* c, const double* a, const double* W, const int32_t* offsets, int L);

}  // namespace qv
