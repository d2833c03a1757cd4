// The idempotency-penalty functional of a density matrix: f(D) = tr(H D) +
// w |T|^2 + x sum_i (q_i(D) - q0_i)^2 with T = D^2 - D (form k: 0 whole
// matrix; 1 only the diagonal atom blocks of T; 2 atom-pair blocks, the
// value of 0; 3 atom-pair blocks with an off-diagonal block of D^2 summed
// over its two own atoms only). D, H packed n x n; gradients and Hessian
// products per packed element (an off-diagonal element stands for both).
#pragma once

#include <cstdint>

namespace qv {

// The charge penalty and its second derivative along dD (added to).
void qm_t_fqD(double* f, double* G, const double* D, const double* q0, const int32_t* offsets, int L, double x);
void qm_t_fxqD(double* X, const double* dD, const int32_t* offsets, int L, double x);
// Whole-matrix forms (flag: form 1), on every process (the master's
// arrays); H null: no linear term.
void qm_t_fHD2wN(double* f, double* G, const double* D, const double* H, const int32_t* offsets, int flag, double w,
                 int L);
void qm_t_fxHD2wN(double* X, const double* dD, const double* D, const int32_t* offsets, int flag, int L, double w);
// Atom-pair block forms (flag: form 3), one process.
void qm_t_fHD2wn(double* f, double* G, const double* D, const double* H, const int32_t* offsets, int flag, double w,
                 int L);
void qm_t_fxHD2wn(double* X, const double* dD, const double* D, const double* H, const int32_t* offsets, int flag,
                  double w, int L);
// Dispatch on the form k (the block forms on the master), the charge term
// on the master when x > 0.
void qm_t_fHD2w(double* f, double* G, const double* D, const double* H, const double* q0, const int32_t* offsets,
                double w, double x, int k, int L);
void qm_t_fxHD2w(double* X, const double* dD, const double* D, const double* H, const double* q0,
                 const int32_t* offsets, double w, double x, int k, int L);
// Newton steps in the packed elements of D (eigenvalues floored at 2^-36
// max(1, h_max), largest step component 1/16) until the largest gradient
// reaches tol or after maxit steps; on every process (the master's D).
void qm_t_fHD2w_opt2(double* D, const double* H, const double* q0, const int32_t* offsets, int k, int L, double w,
                     double x, double tol, int maxit);
// Moves D at random (frand48), then prints the gradient and the Hessian
// products beside central differences (step 2^-16).
void qm_t_fHD2w_test(double* D, const double* H, const double* q0, const int32_t* offsets, int k, int L, double w,
                     double x);

}  // namespace qv
