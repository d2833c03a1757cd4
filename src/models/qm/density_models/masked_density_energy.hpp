// The masked-density energy of a free matrix U under a fixed multiplier
// matrix V: with D = Z o U (Z, Zc the distance masks),
//   E = tr(F D) - mu (tr D - N) + tr(V (D D - D)) + <U, Zc o U>/2,
// quadratic in U; its stationary U solves the linear equations of the
// operator A(P) = Z o (V (Z o P) + (Z o P) V) + Zc o P, here by
// preconditioned conjugate gradients. Matrices packed symmetric n x n;
// gradients are matrix gradients. Called by all processes together (the
// master's arrays); V's diagonal must be positive (the preconditioner).
#pragma once

namespace qv {

void qm_t_EFDU(double* E, double* G, const double* F, const double* U, const double* V, const double* Z,
               const double* Zc, double N, double mu, int n);
// Y = A(P).
void qm_t_EFXU(double* Y, const double* P, const double* V, const double* Z, const double* Zc, int n);
// W = M^-1 R, d the diagonal of V; flag != 0 makes the result trace-free.
void qm_t_DFU_v1(double* W, const double* R, const double* d, const double* Z, const double* Zc, int n, int flag);
// A(X) = -B; flag != 0 keeps every residual, direction and product
// trace-free (the trace-free solution). Prints its first, last and
// converged lines.
void qm_t_DFU_it(double* X, const double* B, const double* V, const double* Z, const double* Zc, int n, int flag,
                 int maxit, double tol);
// The stationary U at tr U = N (mu, when given, its multiplier).
void qm_t_DFU_1(double* X, double* mu, const double* F, const double* V, const double* Z, const double* Zc, double N,
                double tol, int n, int maxit);
// The same with V = A A + s I (s >= 0) or V = A (s < 0).
void qm_t_DFV_1(double* X, double* mu, const double* F, const double* A, const double* Z, const double* Zc, double N,
                double s, double tol, int n, int maxit);
// The gradient and the operator against central differences, printed.
void qm_t_EFDU_test(const double* F, const double* U, const double* V, const double* Z, const double* Zc, int n,
                    double N, double mu);

}  // namespace qv
