// Fits of functions of an atom triple tabulated on a grid of the triangle
// variables t, s, r: first the t, s dependence at every r point (one
// exponent alpha for all r points, the numbers of t and s terms grown to a
// target), then the r dependence of every t, s coefficient (one exponent
// beta), converted to the power form of an AmTripleFit.
//
// Grid data y and weights w at index i + nu (j + ns_points k) for t point
// i, s point j and r point k. The t, s basis P_i(t) e^(-2 alpha s)
// L_j^(2)(4 alpha s), coefficients i + nt j per r point. S: weighted residual
// sums; g: one half of dS/dalpha. The direct family below fits all three
// variables at once at arbitrary triangles.
#pragma once

namespace qv {

void am_fit_ts(double* S, double* g, double* d, const double* y, const double* w, const double* u, double alpha,
               const double* s, int nu, int ns_points, int nt, int ns);
void am_fit_tsa1(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double tol,
                 const double* s, int nu, int ns_points, int nt, int ns, int nf);
void am_fit_tsa(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double a_start,
                double a_end, double tol, const double* s, int nu, int ns_points, int nt, int ns, int nf, int count);
void am_fit_tsan(double* S, double* alpha, double* d, const double* y, const double* w, const double* u, double a_start,
                 double a_end, double tol, double target, const double* s, int* nt_out, int* ns_out, int nu,
                 int ns_points, int nf, int nt_min, int nt_max, int ns_min, int ns_max, int count);
// W_ij: the diagonal of one r point's normal matrix.
void am_fit_wts(double* W, const double* w, const double* u, const double* s, int nu, int ns_points, double alpha,
                int nt, int ns);
// The whole fit: exponents (alpha, beta), power coefficients c[i + nt (j +
// ns k)] and the three term counts.
void am_fit_ts1ran(double* exponents, double* c, const double* y, const double* w, const double* u, const double* s,
                   double a_start, double a_end, double tol, double target, const double* r, int* n0, int* n1, int* n2,
                   int nu, int ns_points, int nr_points, int nt_max, int ns_max, int nr_max, int count);

// The direct family over np triangles (9 doubles each: A, B, C) with one
// exponent a for both 2s and r: basis P_i(t) e^(-2as) L_j^(2)(4as) e^(-ar)
// L_k^(2)(2ar) at i + nt (j + ns k); nf functions y[p + np f] share the
// points and the weights w[p]; the coefficients c[q + nt ns nr f] come out
// as power coefficients of an AmTripleFit with alpha = beta = a; g (or
// null) one half of dS/da.
void am_fit_tsr(double* S, double* g, double* c, const double* y, const double* triangles, const double* w, double a,
                int np, int nt, int ns, int nr, int nf);
void am_fit_tsra1(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                  double tol, int np, int nt, int ns, int nr, int nf);
void am_fit_tsra(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                 double a_start, double a_end, double tol, int np, int nt, int ns, int nr, int nf, int count);
// nt outer, ns middle, nr inner, until sqrt(sum S) <= target or the gains stall;
// the counts of the last fit in the three outputs.
void am_fit_tsran(double* S, double* a, double* c, const double* y, const double* triangles, const double* w,
                  double a_start, double a_end, double tol, double target, int* nt_out, int* ns_out, int* nr_out,
                  int np, int nf, int nt_min, int nt_max, int ns_min, int ns_max, int nr_min, int nr_max, int count);

}  // namespace qv
