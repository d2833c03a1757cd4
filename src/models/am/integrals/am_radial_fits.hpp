// Least-squares fits of tabulated radial functions y(r) (np points r_p > 0,
// weights w_p >= 0) by e^(-ar) (c_0 + ... + c_{n-1} r^{n-1}), optionally plus
// a fixed tail D a^m expn(m-1, ar): linear coefficients at fixed a over a
// Laguerre basis, Newton refinement of a from a geometric scan of starts,
// and a growing term count. Several functions may share one exponent.
//
// Stored-form family (power coefficients for an AmPairFit): y[p + np j],
// shared weights w[p], coefficients c[k + n j]. Basis-form family
// (coefficients d[k + n j] over e^(-ar) L_k^(2)(2ar)): y[p + np j], weights
// w[p + np j] per function. A singular normal matrix is solved by its
// pseudo-inverse (eigenvalues below 1e-12 of the largest dropped) and
// counted: am_fit_dropped gives the number of such fits since its last call.
#pragma once

namespace qv {

// One linear fit at fixed a: S_j the weighted residual sums, G_j (when G is
// not null) their derivatives by a, basis e^(-a(r-B)) L_k^(alpha)(2a(r-B)).
void am_rfit(double* S, double* G, double* c, const double* y, const double* r, const double* w, double a, double B,
             double D, int m, int np, int alpha, int n, int nf);
// a refined by at most 16 Newton passes (alpha 2); S and c belong to the final a.
void am_ra1fit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
               int m, int np, int n, int nf);
// The best refined exponent over the starts a_start (a_end/a_start)^(i/count),
// i = 0..count (count < 0: from *a); S then holds the roots of the sums.
void am_rafit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
              double a_start, double a_end, int m, int count, int np, int n, int nf);
// n = nmin.. until the largest root error is at most tol (at most nmax);
// prints " N= e= a= c=" per n; returns the n chosen.
int am_ranfit(double* S, double* a, double* c, const double* y, const double* r, const double* w, double B, double D,
              double a_start, double a_end, double tol, int m, int count, int np, int nmin, int nmax, int nf);

// Basis-form family: one function at fixed a (g: half of dS/da, or null).
void am_fit_r(double* S, double* g, double* d, const double* y, const double* w, const double* r, double a, int np,
              int n);
void am_fit_ra1(double* S, double* a, double* d, const double* y, const double* w, const double* r, double tol, int np,
                int n, int nf);
void am_fit_ra(double* S, double* a, double* d, const double* y, const double* w, const double* r, double a_start,
               double a_end, double tol, int np, int n, int nf, int count);
void am_fit_ran(double* S, double* a, double* d, const double* y, const double* w, const double* r, double a_start,
                double a_end, double tol, double target, int* n, int np, int nf, int nmin, int nmax, int count);

// Fits since the last call whose normal matrix was singular.
int am_fit_dropped();
// x = N^+ b for the packed symmetric N of order n (destroyed) and nf right-
// hand sides (n x nf; b and x may be the same): the eigen-decomposition with
// eigenvalues below 1e-12 of the largest dropped, such a fit counted for
// am_fit_dropped. Scratch from the arena.
void am_solve_normal(double* N, const double* b, double* x, int n, int nf);

}  // namespace qv
