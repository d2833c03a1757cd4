// Idempotency residual of the a0 model: one condition per function, r_k =
// (1/2) (D~^2 - D~)_kk, D~ the density with its pair blocks weighted by z_ij
// (Q forms; none per atom). Per-atom forms: targets q per block; Q forms:
// one total N, and optional pair weights z with shifts zc (packed over block
// pairs, i > j read; null z: z = 1, zc = 0). r, dr, x, lambda, g: one value
// per function. S = lambda . r.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_ADDa0(double* r, const double* a, const double* F, const double* q, const int32_t* offsets, int L);
void qm_t_ADDa0Q(double* r, const double* a, const double* F, const double* z, const double* zc, double N,
                 const int32_t* offsets, int L);
// dr = the change of r along x.
void qm_t_ADXa0(double* dr, const double* a, const double* x, const double* F, const double* q, const int32_t* offsets,
                int L);
void qm_t_ADXa0Q(double* dr, const double* a, const double* x, const double* F, const double* z, const double* zc,
                 double N, const int32_t* offsets, int L);
// g = dS/da, the transposed product.
void qm_t_AGDa0(double* g, const double* a, const double* lambda, const double* F, const double* q,
                const int32_t* offsets, int L);
void qm_t_AGDa0Q(double* g, const double* a, const double* lambda, const double* F, const double* z, const double* zc,
                 double N, const int32_t* offsets, int L);

// Q form along a change H of F (N fixed): dr = the change of r along H;
// AZX the change along H of the change along x; AGZ the change along H of
// dS/da (lambda fixed).
void qm_t_ADZa0Q(double* dr, const double* a, const double* F, const double* H, const double* z, const double* zc,
                 double N, const int32_t* offsets, int L);
void qm_t_AZXa0Q(double* dr, const double* a, const double* x, const double* F, const double* H, const double* z,
                 const double* zc, double N, const int32_t* offsets, int L);
void qm_t_AGZa0Q(double* g, const double* a, const double* lambda, const double* F, const double* H, const double* z,
                 const double* zc, double N, const int32_t* offsets, int L);
// Q form, second order in a: dr = the second change of r along x1 and x2;
// g = the change of dS/da along x (the Hessian of S times x).
void qm_t_AXXa0Q(double* dr, const double* a, const double* x1, const double* x2, const double* F, const double* z,
                 const double* zc, double N, const int32_t* offsets, int L);
void qm_t_AGXa0Q(double* g, const double* a, const double* x, const double* lambda, const double* F, const double* z,
                 const double* zc, double N, const int32_t* offsets, int L);

}  // namespace qv
