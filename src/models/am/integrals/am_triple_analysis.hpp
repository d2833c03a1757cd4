// Development tools for the three-centre fits: how many functions each
// triangle variable needs. They print their results and change nothing.
//
// Grid data y and weights w at i + nt_points (j + ns_points k) (t, s, r);
// the one-dimensional bases P_k(t), e^(-2as) L_k^(2)(4as), e^(-ar)
// L_k^(2)(2ar) with one exponent a.
#pragma once

namespace qv {

// The principal one-dimensional functions of each variable: "o:" the
// eigenvalues and "B:" the functions of the generalised problem S D S x =
// lambda S x (D the line density of the variable, S its metric with the
// weights wt, ws, wr); for s also "Dss:" its density first.
void am_tsrofit(const double* y, const double* w, const double* t, const double* s, const double* r, const double* wt,
                double a, const double* ws, const double* wr, int nt_points, int ns_points, int nr_points, int nt_terms,
                int ns_terms, int nr_terms);
// Lines of nt_points values along t fitted in P_k(t) e^(-a t s), then in the
// contracted bases of 1 .. n_max principal combinations; S the last
// residual sum.
void am_to1srfit(double* S, const double* y, const double* w, const double* t, const double* s, int nt_points, double a,
                 int lines_per_s, int ns_values, int n_terms, int n_max);
// The Gram matrices of the three unfoldings of c[i + n_t (j + n_s k)] with
// their eigenvalues and vectors.
void cijk_test(const double* c, int n_t, int n_s, int n_r);

}  // namespace qv
