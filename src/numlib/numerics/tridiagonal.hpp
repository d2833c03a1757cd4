// Symmetric tridiagonal matrices T of order n: d[i] = T(i, i) and
// e[i] = T(i, i-1) for i = 1 .. n-1 (e[0] is never read). Eigenvectors are
// columns of V (code 1): vector k is the n values from V + k n.
#pragma once

namespace qv {

// All eigenpairs: w[0 .. n-1] (ascending within each unreduced block, not
// across blocks) and V (n x n, cleared first), orthonormal to working
// precision. d and e are read only. Takes about m^2 + 600 m doubles of the
// arena for the largest unreduced block of order m.
void eigen3(const double* d, const double* e, double* w, double* V, int n);
// Eigenvalue number k (0-based, from the lowest) of the m x m block, by bisection.
double eigval3(const double* d, const double* e, int m, int k);
// Eigenvectors of the m x m block for the c consecutive eigenvalues
// w[0 .. c-1] by inverse iteration; vector j is written from X + j ld.
void eigvec3(const double* d, const double* e, const double* w, double* X, int m, int c, int ld);
// Scaled residual max_i |(T x)_i - lambda x_i| / (m max(1e-30, max |d|, max |e|)).
double eigr3(const double* d, const double* e, const double* x, int m, double lambda);
// (T + s I) X = B in place for nrhs right-hand sides of length m, one after another.
void solv3(const double* d, const double* e, double* B, int m, int nrhs, double s);
// B <- X0 - (T + s I)^-1 (T X0 - B), X0 = (T + s I)^-1 B: T^-1 B to second order in s.
void solv3a2(const double* d, const double* e, double* B, int m, int nrhs, double s);
// y += T x.
void mul3v(const double* d, const double* e, const double* x, double* y, int n);

}  // namespace qv
