// Plane rotation kernels and rotation parameters. A rotation (s, c) maps a
// pair of vectors (x, y) to (c x + s y, c y - s x). Counts <= 0 do nothing.
#pragma once

namespace qv {

void rot2x2(double* x, double* y, int n, double s, double c);
// Complex vectors of n elements; s = sr + i si, c = cr + i ci:
// x <- c x + s y, y <- c y - conj(s) x.
void crot2x2(double* x, double* y, int n, double sr, double si, double cr, double ci);
// Packed symmetric A of order n, i < j < n: A <- R A R^T, R(i,i) = R(j,j) = c, R(i,j) = s, R(j,i) = -s.
void rot2x2m(double* A, int i, int j, int n, double s, double c);
// Pairwise rotations of the columns (m doubles each) of X, or of X against Y.
// Y == X: pair (i, f), i < f < nx, uses P[2k], P[2k+1] = (s, c), k = f(f-1)/2 + i
// (ny must be positive). Y != X: column i of X against column j of Y, k = i + nx j.
void rot2x2n(double* X, double* Y, const double* P, int m, int nx, int ny);
// As rot2x2n with one angle T[k] per pair: (x, y) <- (cos x - sin y, sin x + cos y).
void rot2x2na(double* X, double* Y, const double* T, int m, int nx, int ny);
// Jacobi rotation of [[p, x], [x, q]]: (s, c) out, p and q replaced by the
// eigenvalues (the smaller angle, |theta| <= pi/4). p == q with x == 0 gives
// the identity (s, c) = (0, 1).
void diag2(double* s, double* c, double* p, double* q, double x);
// Sine and cosine of half of theta = atan2(a, b); (0, 1) for a = b = 0.
void sincos12(double* s, double* c, double a, double b);
// sqrt(a^2 + b^2) - |b| without cancellation; 0 when a == 0.
double de2(double a, double b);
// Prints sincos12 against the run-time library for the angles i pi / n, i = -n .. n.
void sincos12_test(int n);

}  // namespace qv
