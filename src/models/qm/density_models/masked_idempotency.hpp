// The masked idempotency functional of a density matrix and its iterative
// route. With D' = Z o D (Z the packed mask, o element by element), a
// multiplier matrix A and a shift s,
//   E(D, A) = tr(F D') - mu (tr D' - N) + <A, D'^2 - D'> + (s/2) sum (1 - Z) D^2;
// D(A) is its stationary point at tr D = N, and A is moved until the masked
// density is idempotent, Y = D'^2 - D' = 0. The operator of the problem is
// L(X) = Z o {A, Z o X} + s (X - Z o X), {X, Y} = XY + YX. Matrices packed
// symmetric n x n, <X, Y> = tr(XY); gradients are matrix gradients (an
// off-diagonal packed element stands for both of its positions). Every
// routine is called by all processes together; the master's arrays count.
#pragma once

#include <cstdint>

namespace qv {

// E, its gradient G, Y = D'^2 - D' and mu = N - tr D' (c1 the trace
// multiplier, c2 the shift).
void qm_t_EDU(double* E, double* G, double* Y, double* mu, const double* F, const double* D, const double* A,
              const double* Z, int n, double N, double c1, double c2);
// X = L(V) with shift c2: the second derivative of E in D along V.
void qm_t_ED1U(double* X, const double* V, const double* A, const double* Z, int n, double c2);
void qm_t_EDU_DD(double* Y, const double* D, const double* Z, int n);
// dir >= 0: P = {D', Z o Q} - Z o Q, the change of Y along Q; dir < 0:
// Q = Z o ({P, D'} - P), its transpose applied to P.
void qm_t_EDU_DDx(double* P, double* Q, const double* D, const double* Z, int n, int dir);
// Conjugate gradients for Pi(L(X)) = -R on traceless X (Pi removes the
// trace); one line per step; ends when the largest residual reaches tol or
// after maxit updates.
void qm_t_EDU_D_1_it(double* X, const double* R, const double* A, const double* Z, int n, int maxit, double s,
                     double tol);
// D(A) by conjugate gradients.
void qm_t_EDU_D_1(double* D, const double* F, const double* A, const double* Z, int n, int maxit, double N, double s,
                  double tol);
// dir >= 0: P = the change of D(A) along the change Q of A; dir < 0: Q =
// the transpose of that derivative applied to P.
void qm_t_EDU_Dx_1(double* P, double* Q, const double* D, const double* A, const double* Z, int n, int dir, int maxit,
                   double s, double tol);
// Gauss-Newton steps on <Y, Y>/2 over A in a growing subspace (restricted
// step, largest component 1/32); maxinner bounds the subspace and every
// inner solve. Ends when the largest gradient reaches tol.
void qm_t_EDU_opt1(double* A, const double* F, const double* Z, int n, int maxouter, int maxinner, double N, double s,
                   double tol, double tolD);
// Checks of the derivatives against central differences, printed.
void qm_t_EDU_D_1_test(const double* F, const double* A, const double* Z, int n, double N, double s);
void qm_t_EDU_test(const double* F, const double* D, const double* A, const double* Z, int n, double N, double c1,
                   double c2);

}  // namespace qv
