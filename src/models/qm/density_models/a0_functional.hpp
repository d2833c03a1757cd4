// The closed-form functional of the a0 values with distance masks: the
// model density D_kk = 1/2 - (F_kk - mu) / (2 a_k) (mu fixing tr D = N),
// D_kl = -F_kl Z_kl^2 / ((a_k + a_l) Z_kl^2 + Zc_kl); the functional's
// gradient by a is the diagonal of D - D^2. F, Z, Zc packed n x n.
#pragma once

#include <cstdint>

namespace qv {

// *f and its gradient G (n); n <= 0 gives f = 0.
void qm_t_fDDa0(double* f, double* G, const double* a, const double* F, const double* Z, const double* Zc, double N,
                int n);
// Its Hessian by a, packed n x n.
void qm_t_f2DDa0(double* H, const double* a, const double* F, const double* Z, const double* Zc, int n, double N);
// The reduction onto m shared values: type 0 one value, 1 one per atom, 2
// one per shell (shells of 1, 3, 5, ... functions in each atom's block, the
// last one closed at the end of a block that is not a perfect square), 3 and
// above one per function. Returns m; with B (n x m, column j the ones of
// group j) given, also fills B and sets every group of a to its mean.
int qm_t_Da0_B(double* B, double* a, const int32_t* offsets, int L, int type);
// Newton steps (eigenvalues floored at 2^-32 max(1, |h_max|), largest step
// component 1/16) in the reduced space of type on every process (the
// master's arrays). s >= 0: the array holds x with a = x^2 + s; s < 0: a
// itself. Returns 0 when the reduced gradient reached tol, 1 after maxit
// steps. verbose >= 0 prints the lines, > 0 also the final tables.
int qm_t_fDDa0_opt2(double* a, const double* F, const double* Z, const double* Zc, const int32_t* offsets, int L,
                    double N, double s, double tol, int type, int maxit, int verbose);
// Prints the gradient and the Hessian at a (x^2 + s when s >= 0) beside
// central differences (step 2^-12).
void qm_t_fDDa0_test(const double* a, const double* F, const double* Z, const double* Zc, int n, double N, double s);

}  // namespace qv
