// Fits of functions of an atom triple tabulated on a grid of the triangle
// variables t, s, r: first the t, s dependence at every r point (one
// exponent alpha for all r points, the numbers of t and s terms grown to a
// target), then the r dependence of every t, s coefficient (one exponent
// beta), converted to the power form of an AmTripleFit.
//
// Grid data y and weights w at index i + nu (j + ns_points k) for t point
// i, s point j and r point k. The t, s basis P_i(t) e^(-2 alpha s)
// L_j^(2)(4 alpha s), coefficients i + nt j per r point. S: weighted residual
// sums; g: one half of dS/dalpha.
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

}  // namespace qv
