// Derivatives of the solved a0 density by F (one total N, pair weights z
// and shifts zc), by implicit differentiation in the reduced space of the
// grouping mode of qm_t_Da0_B (which first replaces a by its group means):
// with X~ = B^T (dr/da) B, the multipliers lambda = B X~ y, y = -(X~^T
// X~)^+ B^T df/da, the pseudo-inverse's small eigenvalues floored at 2^-36
// |h_max| (2^-72 when |h_max| < 2^-36). Gradients by F in the full-matrix
// convention (F_kl and F_lk separate). On every process (the master's
// arrays; the products and the diagonalisation shared).
#pragma once

#include <cstdint>

namespace qv {

// G = d/dF of tr(W D) + v.a (v, n values, optional).
void qm_t_GDDa0(double* G, double* a, const double* v, const double* W, const double* F, const double* z,
                const double* zc, double N, const int32_t* offsets, int L, int mode);
// The same result through separate scratch for y and X~ y.
void qm_t_GDDa0_1(double* G, double* a, const double* v, const double* W, const double* F, const double* z,
                  const double* zc, double N, const int32_t* offsets, int L, int mode);
// dD = the change of D along H, the values following; da (optional) their change.
void qm_t_XDDa0(double* dD, double* da, double* a, const double* H, const double* F, const double* z,
                const double* zc, double N, const int32_t* offsets, int L, int mode);
// Gx = the change of qm_t_GDDa0's G along H (W, v fixed).
void qm_t_GxDDa0(double* Gx, double* a, const double* v, const double* W, const double* F, const double* H,
                 const double* z, const double* zc, double N, const int32_t* offsets, int L, int mode);
// Central-difference checks (step 2^-12) with the values re-solved at every
// displaced F ("diff: max = " of analytic less numerical).
void qm_t_GDDa0_test(double* a, const double* v, const double* W, double* F, const double* z, const double* zc,
                     double N, const int32_t* offsets, int L, int mode);
void qm_t_XDDa0_test(double* a, const double* H, const double* F, const double* z, const double* zc, double N,
                     const int32_t* offsets, int L, int mode);
void qm_t_GxDDa0_test(double* a, const double* v, const double* W, const double* F, const double* H,
                      const double* z, const double* zc, double N, const int32_t* offsets, int L, int mode);

// Checks of the a0 kernels on the calling process (no messages): the
// gradient of tr(W D) by a against differences in a ("fa(i) = "), the
// residual's mixed and second changes against differences of its first
// change along F or along a ("y: max = "), and the transposed products
// against the direct ones ("max=" of M1 - M2^T).
void qm_t_GDa0Q_test(const double* a, const double* W, const double* F, const double* z, const double* zc, double N,
                     const int32_t* offsets, int L);
void qm_t_AZXa0Q_test(const double* a, const double* d, const double* F, const double* H, const double* z,
                      const double* zc, double N, const int32_t* offsets, int L);
void qm_t_AXXa0Q_test(const double* a, const double* d1, const double* d2, const double* F, const double* z,
                      const double* zc, double N, const int32_t* offsets, int L);
void qm_t_AGZa0Q_test(const double* a, const double* F, const double* H, const double* z, const double* zc, double N,
                      const int32_t* offsets, int L);
void qm_t_AGXa0Q_test(const double* a, const double* d1, const double* F, const double* z, const double* zc, double N,
                      const int32_t* offsets, int L);

}  // namespace qv
