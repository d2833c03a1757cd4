// The dual function of the idempotency multipliers: for a fixed V the
// masked-density energy has one stationary masked density D; f(V) is minus
// that energy, and its gradient is the idempotency defect D - D^2. V = A A
// + s I (s >= 0) or V = A (s < 0). Matrices packed symmetric n x n,
// gradients matrix gradients; tol and maxit go to the inner solver. Called
// by all processes together (the master's arrays).
#pragma once

namespace qv {

void qm_t_fDFU(double* f, double* G, const double* F, const double* V, const double* Z, const double* Zc, double N,
               double tol, int n, int maxit);
// As a function of A: G = G_V A + A G_V when s >= 0.
void qm_t_fDFV(double* f, double* G, const double* F, const double* A, const double* Z, const double* Zc, double N,
               double s, double tol, int n, int maxit);
// The same value with the trace met through the response to the identity.
void qm_t_fDFU_2(double* f, double* G, const double* F, const double* V, const double* Z, const double* Zc, double N,
                 double tol, int n, int maxit);
// The trace multiplier mu as a free variable: gu = df/dmu.
void qm_t_fDFUu(double* f, double* G, double* gu, const double* F, const double* V, const double* Z, const double* Zc,
                double mu, double N, double tol, int n, int maxit);
// Conjugate directions with secant line searches (count steps each, the
// first at most 2^-10 long, later ones 1/16) over A until the largest
// gradient reaches tol or after maxit directions; A updated at the end.
void qm_t_fDFU_opt1(const double* F, double* A, const double* Z, const double* Zc, int n, int maxit_in, double N,
                    double s, double tol_in, double tol, int maxit, int count);
// Central-difference checks, printed (hflag: also the numerical Hessian
// and its spectrum).
void qm_t_fDFU_test(const double* F, const double* A, const double* Z, const double* Zc, int n, int maxit_in,
                    double N, double s, double tol_in, int hflag);
void qm_t_fDFUu_test(const double* F, const double* V, const double* Z, const double* Zc, int n, int maxit_in,
                     double mu, double N, double tol_in);

}  // namespace qv
