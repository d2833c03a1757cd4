// DIIS coefficients and restricted (trust-radius) Newton steps.
#pragma once

namespace qv {

// Coefficients c (n) that minimise c^T B c subject to sum c = 1, B the packed
// symmetric n x n overlap matrix B(i, j) = r_i . r_j of error vectors (not
// changed). Eigenvalues below 1e-10 of B scaled by its largest element are
// dropped; a degenerate B gives c_i = 1/n.
void diiseq(const double* B, double* c, int n);
// Prints " diis:" and the n coefficients of a circular store whose newest
// entry is slot k, newest first.
void diispr(const double* c, int k, int n);
// Restricted step in the Hessian eigenbasis: g gradient, e eigenvalues (n
// each), s = -g / (e + mu) with the smallest admissible shift mu >= 0 above
// -min e for which |s| <= r (found by bisection). shift and dE may be null:
// *shift = mu, *dE = predicted energy change g.s + s^T H s / 2. A radius
// r <= 0 gives s = 0 (and mu = +infinity unless g = 0).
void rstep(double* s, const double* g, const double* e, double* shift, double* dE, int n, double r);
// As rstep, the length measured on x = T s (T nx x n, full column by column;
// T null: x = s, nx = n) as the largest Euclidean norm of its consecutive
// m-value pieces (m <= 1: the largest |x_i|). *shift = mu when shift is not null.
void rmstep(double* x, double* s, const double* g, const double* e, const double* T, double* shift, double r, int nx,
            int n, int m);

}  // namespace qv
