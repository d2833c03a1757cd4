// Dense n x n algebra (by columns) of the hybrid-orbital blocks: products,
// generators, the angle projection and the third-order exponential form's
// changes, shared by the atom-level and the group-level kernels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv::hybrid {

// c = op(a) op(b).
inline void mm(double* c, const double* a, bool ta, const double* b, bool tb, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += (ta ? a[k + i * n] : a[i + k * n]) * (tb ? b[j + k * n] : b[k + j * n]);
      c[i + j * n] = s;
    }
}

inline void axpy(double* y, const double* x, int len, double a) {
  for (int e = 0; e < len; ++e) y[e] += a * x[e];
}

// S = I + X + X^2/2 (+ X^3/6 when third); W: two scratch matrices.
inline void exponential(double* S, double* W, const double* X, int n, bool third) {
  double *X2 = W, *X3 = W + n * n;
  mm(X2, X, false, X, false, n);
  for (int e = 0; e < n * n; ++e) S[e] = X[e] + 0.5 * X2[e];
  if (third) {
    mm(X3, X2, false, X, false, n);
    axpy(S, X3, n * n, 1.0 / 6.0);
  }
  for (int i = 0; i < n; ++i) S[i + i * n] += 1.0;
}

// S = Y + (YT + TY)/2 + (YT^2 + TYT + T^2 Y)/6; W: three scratch matrices.
inline void third_change(double* S, double* W, const double* Y, const double* T, int n) {
  const int q = n * n;
  double *A = W, *B = W + q, *C = W + 2 * q;
  std::copy_n(Y, q, S);
  mm(A, Y, false, T, false, n);  // YT
  mm(B, T, false, Y, false, n);  // TY
  axpy(S, A, q, 0.5);
  axpy(S, B, q, 0.5);
  mm(C, A, false, T, false, n);
  axpy(S, C, q, 1.0 / 6.0);
  mm(C, T, false, B, false, n);
  axpy(S, C, q, 1.0 / 6.0);
  mm(C, B, false, T, false, n);
  axpy(S, C, q, 1.0 / 6.0);
}

// S = (XY + YX)/2 [+ ((XT + TX) Y + (YT + TY) X)/6 with T]; W: two scratch.
inline void third_second(double* S, double* W, const double* X, const double* Y, const double* T, int n) {
  const int q = n * n;
  double *A = W, *B = W + q;
  mm(A, X, false, Y, false, n);
  mm(B, Y, false, X, false, n);
  for (int e = 0; e < q; ++e) S[e] = 0.5 * (A[e] + B[e]);
  if (!T) return;
  mm(A, X, false, T, false, n);
  mm(B, T, false, X, false, n);
  axpy(A, B, q, 1.0);
  mm(B, A, false, Y, false, n);
  axpy(S, B, q, 1.0 / 6.0);
  mm(A, Y, false, T, false, n);
  mm(B, T, false, Y, false, n);
  axpy(A, B, q, 1.0);
  mm(B, A, false, X, false, n);
  axpy(S, B, q, 1.0 / 6.0);
}

// M = P + (T'P + PT')/2 + (T'T'P + T'PT' + PT'T')/6; W: three scratch.
inline void third_adjoint(double* M, double* W, const double* P, const double* T, int n) {
  const int q = n * n;
  double *A = W, *B = W + q, *C = W + 2 * q;
  std::copy_n(P, q, M);
  mm(A, T, true, P, false, n);
  mm(B, P, false, T, true, n);
  axpy(M, A, q, 0.5);
  axpy(M, B, q, 0.5);
  mm(C, T, true, A, false, n);
  axpy(M, C, q, 1.0 / 6.0);
  mm(C, A, false, T, true, n);
  axpy(M, C, q, 1.0 / 6.0);
  mm(C, B, false, T, true, n);
  axpy(M, C, q, 1.0 / 6.0);
}

// M += (Y'P + PY')/2 [+ (Y'PT' + T'PY' + (YT + TY) P + P (YT + TY)')/6
// with T]: the change of third_adjoint's M along Y at fixed P; W: three.
inline void third_adjoint_change(double* M, double* W, const double* P, const double* Y, const double* T, int n) {
  const int q = n * n;
  double *A = W, *B = W + q, *C = W + 2 * q;
  mm(A, Y, true, P, false, n);
  mm(B, P, false, Y, true, n);
  axpy(M, A, q, 0.5);
  axpy(M, B, q, 0.5);
  if (!T) return;
  mm(C, A, false, T, true, n);  // Y'P T'
  axpy(M, C, q, 1.0 / 6.0);
  mm(A, T, true, P, false, n);  // T'P
  mm(C, A, false, Y, true, n);  // T'P Y'
  axpy(M, C, q, 1.0 / 6.0);
  mm(A, Y, false, T, false, n);
  mm(B, T, false, Y, false, n);
  axpy(A, B, q, 1.0);  // YT + TY
  mm(C, A, false, P, false, n);
  axpy(M, C, q, 1.0 / 6.0);
  mm(C, P, false, A, true, n);
  axpy(M, C, q, 1.0 / 6.0);
}

}  // namespace qv::hybrid
