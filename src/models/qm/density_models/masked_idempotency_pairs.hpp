// The masked idempotency functional in pair coordinates: its operator L
// written out as an m x m matrix (m = n(n+1)/2 packed elements), the density
// D(A) from its eigenvectors, the Jacobian of D(A) (or of Y = D'^2 - D') by
// implicit differentiation, and Gauss-Newton steps on Y with that Jacobian.
// Pair weights: 1 for a diagonal element, 1/2 for an off-diagonal one; a
// Jacobian column is the change along the packed element q of A in the
// convention of the matrix gradients (a central difference along a diagonal
// element over 2h, along an off-diagonal one over 4h). For small n; every
// routine is called by all processes together (the master's arrays).
#pragma once

#include <cstdint>

namespace qv {

// H (packed m x m): element (p, q) the p-th packed element of L(E_q) times
// the weight of q, E_q the unit matrix of the pair q.
void qm_t_ED2U(double* H, const double* A, const double* Z, int n, double s);
// J (m x m, column after column): column q the derivative of Z o {A, Z o X}
// along the weighted pair q of A (independent of A), X in pair coordinates.
void qm_t_ED1U1(double* J, const double* X, const double* Z, int n);
// D(A) with mu the trace multiplier (signed eigenvalues; zero ones left
// out); flag != 0 returns Y = D'^2 - D' in place of D.
void qm_t_EDU_D_2(double* D, double* mu, const double* F, const double* A, const double* Z, int n, int flag, double N,
                  double s);
// D(A) (flag: Y) and its Jacobian J, the inverse taken with |eigenvalues|.
void qm_t_EDU_D1n_2(double* Y, double* J, const double* F, const double* A, const double* Z, int n, int flag, double N,
                    double s);
// Gauss-Newton steps on Y (eigenvalues below 2^-8 raised to it, largest step
// component 1/16) until the largest |Y| reaches tol (one more pass prints
// the end) or after maxit passes.
void qm_t_EDU_opt2(double* A, const double* F, const double* Z, int n, int maxit, double N, double s, double tol);
// Checks, printed: the Jacobian against central differences of
// qm_t_EDU_D_2; the pair operator against L of every pair-unit matrix.
void qm_t_EDU_D_2_test(const double* F, const double* A, const double* Z, int n, int flag, double N, double s);
void qm_t_EDU_test2(const double* A, const double* Z, int n, double s);

}  // namespace qv
