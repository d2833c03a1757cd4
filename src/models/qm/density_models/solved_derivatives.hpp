// Derivatives of the solved a and a1 densities by F: the parameters x(F)
// solve r(x, F) = 0, so the gradient of f = tr(W D(x(F), F)) + v.x takes
// multipliers lambda with X^T lambda = -df/dx (least squares, through the
// pseudo-inverse of X^T X with its small eigenvalues floored), and the
// change of D along H takes U = -(X^T X)^+ X^T dr/dF.H. Gradients by F in
// the full-matrix convention (F_kl and F_lk separate). On every process
// (the master's arrays; the products and the diagonalisation shared); the
// parameters must solve the model's conditions and are left unchanged.
#pragma once

#include <cstdint>

namespace qv {

// a model, one total N; v (m values) optional.
void qm_t_GDDa(double* G, const double* d, const double* v, const double* W, const double* F, const int32_t* offsets,
               int L, double N);
// a1 model: q per-atom targets or null for one total N; v (n values, on the
// values a only) optional. mode 0 with q: the analytic Jacobian; otherwise
// its columns by the directional kernels with flag mode.
void qm_t_GDDa1(double* G, const double* c, const double* a, const double* v, const double* W, const double* F,
                const double* q, const int32_t* offsets, int L, double N, int mode);
// dD_k (packed) = the change of the solved a1 density along H_k, k < count.
void qm_t_XDDa1(double* dD, const double* c, const double* a, const double* H, const double* F, const double* q,
                const int32_t* offsets, int L, double N, int count, int mode);
// Checks against central differences (step 2^-12) with the parameters
// solved again at every displaced F (the arrays' parameters changed).
void qm_t_GDDa_test(double* d, const double* v, const double* W, double* F, const int32_t* offsets, int L, double N);
void qm_t_GDaQ_test(double* d, const double* W, const double* F, const int32_t* offsets, int L, double N);
void qm_t_GDDa1_test(double* c, double* a, const double* v, const double* W, double* F, const double* q,
                     const int32_t* offsets, int L, double N, int mode);
void qm_t_XDDa1_test(double* c, double* a, const double* H, const double* F, const double* q, const int32_t* offsets,
                     int L, double N, int mode);

}  // namespace qv
