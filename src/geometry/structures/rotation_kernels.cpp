// Rotation and quaternion kernels.
//
// M(q) for q = (x, y, z, w), row by row (a rotation times |q|^2):
//   x^2-y^2-z^2+w^2   2(xy+zw)          2(xz-yw)
//   2(xy-zw)          -x^2+y^2-z^2+w^2  2(yz+xw)
//   2(xz+yw)          2(yz-xw)          -x^2-y^2+z^2+w^2
// a point turns as x' = M^T x. Every entry is a quadratic form in q, so the
// derivative along p is twice the bilinear form (rot33qq) and the key matrix
// K(A) with q^T K q = sum A_ij M_ij has the best rotation as its top
// eigenvector (Horn, J. Opt. Soc. Am. A 4 (1987) 629).
//
// Tangent steps: q(t) = sqrt(1 - |t|^2) U0 + sum t_k U_k inside the unit
// ball. Outside it q(t) = sum (t_k/|t|) U_k, and the derivatives returned
// there are those of this function (finite), since sqrt(1 - |t|^2) has none.
// The same holds for the two- and one-parameter forms of linear and planar
// fragments.
//
// Degenerate inputs give finite results: a zero quaternion or vector is not
// normalised (its matrix is zero), umat1n of a zero vector is the identity,
// xyabc with c = 0 puts the corner on the y axis.
//
// Tests: tests/geometry/structures/rotation_kernels_test.cpp.
#include "geometry/structures/rotation_kernels.hpp"

#include <cmath>
#include <cstdio>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Step of the finite-difference checks and its inverse for the central difference.
constexpr double kStep = 1e-5;
constexpr double kHalfInverseStep = 49999.99999999999;  // 1/(2 kStep)

// for np parameters and rows of dim doubles (U holds np + 1 rows).
// Outside the unit ball u = sum (t_k/|t|) U_k with the derivatives of t/|t|.
void tangent_step(double* q, double* dq, double* d2q, const double* U, const double* t, int np, int dim) {
  const double c = dot(t, t, np);
  if (c < 1.0) {
    const double s = std::sqrt(1.0 - c);
    for (int a = 0; a < dim; a++) {
      q[a] = s * U[a];
      for (int k = 0; k < np; k++) q[a] += t[k] * U[(k + 1) * dim + a];
    }
    if (!dq) return;
    for (int k = 0; k < np; k++)
      for (int a = 0; a < dim; a++) dq[k * dim + a] = U[(k + 1) * dim + a] - (t[k] / s) * U[a];
    if (!d2q) return;
    for (int k = 0; k < np; k++)
      for (int l = 0; l <= k; l++) {
        const double f = -(t[k] * t[l] / (s * s * s) + (k == l ? 1.0 / s : 0.0));
        for (int a = 0; a < dim; a++) d2q[packed_index(k, l) * dim + a] = f * U[a];
      }
    return;
  }
  const double r = std::sqrt(c);
  double h[3];
  for (int k = 0; k < np; k++) h[k] = t[k] / r;
  for (int a = 0; a < dim; a++) {
    q[a] = 0.0;
    for (int k = 0; k < np; k++) q[a] += h[k] * U[(k + 1) * dim + a];
  }
  if (!dq) return;
  for (int k = 0; k < np; k++)
    for (int a = 0; a < dim; a++) dq[k * dim + a] = (U[(k + 1) * dim + a] - h[k] * q[a]) / r;
  if (!d2q) return;
  for (int k = 0; k < np; k++)
    for (int l = 0; l <= k; l++)
      for (int a = 0; a < dim; a++)
        d2q[packed_index(k, l) * dim + a] =
            (3.0 * h[k] * h[l] * q[a] -
             (U[(k + 1) * dim + a] * h[l] + U[(l + 1) * dim + a] * h[k] + (k == l ? q[a] : 0.0))) /
            c;
}

// A scalar with first derivatives along two directions and the mixed second
// derivative, for the exact derivatives of orth33.
struct Jet {
  double v = 0.0, d1 = 0.0, d2 = 0.0, d12 = 0.0;
};

Jet operator+(const Jet& x, const Jet& y) { return {x.v + y.v, x.d1 + y.d1, x.d2 + y.d2, x.d12 + y.d12}; }
Jet operator-(const Jet& x, const Jet& y) { return {x.v - y.v, x.d1 - y.d1, x.d2 - y.d2, x.d12 - y.d12}; }
Jet operator-(const Jet& x) { return {-x.v, -x.d1, -x.d2, -x.d12}; }
Jet operator*(const Jet& x, const Jet& y) {
  return {x.v * y.v, x.d1 * y.v + x.v * y.d1, x.d2 * y.v + x.v * y.d2,
          x.d12 * y.v + x.d1 * y.d2 + x.d2 * y.d1 + x.v * y.d12};
}
// f^(-1/2): d = -f'/2 f^(-3/2), d12 = (-f12/2 + 3/4 f1 f2 / f) f^(-3/2).
Jet invsqrt(const Jet& f) {
  const double r = 1.0 / std::sqrt(f.v);
  const double r3 = r * r * r;
  return {r, -0.5 * f.d1 * r3, -0.5 * f.d2 * r3, (-0.5 * f.d12 + 0.75 * f.d1 * f.d2 / f.v) * r3};
}

Jet element(const double* S, const double* S1, const double* S2, const double* S12, int i, int j) {
  const int k = packed_index(i, j);
  return {S[k], S1 ? S1[k] : 0.0, S2 ? S2[k] : 0.0, S12 ? S12[k] : 0.0};
}

void put(double* T, double* T1, double* T2, double* T12, int row, int col, const Jet& x) {
  T[3 * row + col] = x.v;
  if (T1) T1[3 * row + col] = x.d1;
  if (T2) T2[3 * row + col] = x.d2;
  if (T12) T12[3 * row + col] = x.d12;
}

double max_abs_difference(double* D, const double* A, const double* B, int n) {
  double m = 0.0;
  for (int i = 0; i < n; i++) {
    D[i] = A[i] - B[i];
    m = std::fmax(m, std::fabs(D[i]));
  }
  return m;
}

}  // namespace

void rot33q(double* M, const double* q) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  M[0] = x * x - y * y - z * z + w * w;
  M[4] = -x * x + y * y - z * z + w * w;
  M[8] = -x * x - y * y + z * z + w * w;
  M[1] = 2.0 * (x * y + z * w);
  M[3] = 2.0 * (x * y - z * w);
  M[2] = 2.0 * (x * z - y * w);
  M[6] = 2.0 * (x * z + y * w);
  M[5] = 2.0 * (y * z + x * w);
  M[7] = 2.0 * (y * z - x * w);
}

void rot33qq(double* M, const double* q, const double* p) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double a = p[0], b = p[1], c = p[2], d = p[3];
  M[0] = 2.0 * (x * a - y * b - z * c + w * d);
  M[4] = 2.0 * (-x * a + y * b - z * c + w * d);
  M[8] = 2.0 * (-x * a - y * b + z * c + w * d);
  M[1] = 2.0 * (x * b + y * a + z * d + w * c);
  M[3] = 2.0 * (x * b + y * a - z * d - w * c);
  M[2] = 2.0 * (x * c + z * a - y * d - w * b);
  M[6] = 2.0 * (x * c + z * a + y * d + w * b);
  M[5] = 2.0 * (y * c + z * b + x * d + w * a);
  M[7] = 2.0 * (y * c + z * b - x * d - w * a);
}

void rot44q33(double* K, const double* A) {
  K[0] = A[0] - A[4] - A[8];
  K[1] = A[1] + A[3];
  K[2] = A[4] - A[8] - A[0];
  K[3] = A[2] + A[6];
  K[4] = A[5] + A[7];
  K[5] = A[8] - A[0] - A[4];
  K[6] = A[5] - A[7];
  K[7] = A[6] - A[2];
  K[8] = A[1] - A[3];
  K[9] = A[0] + A[4] + A[8];
}

void rotq33(double* q, const double* R) {
  double K[10], V[16], e[4];
  rot44q33(K, R);
  jacdiag(K, V, e, 4, 0);
  copy(q, V + 12, 4);
  if (q[3] < 0) scale(q, 4, -1.0);
}

void rot33a(double* M, const double* n, double theta) {
  const double s = std::sin(theta), c = std::cos(theta), v = 1.0 - c;
  M[0] = v * n[0] * n[0] + c;
  M[4] = v * n[1] * n[1] + c;
  M[8] = v * n[2] * n[2] + c;
  M[1] = v * n[0] * n[1] + s * n[2];
  M[3] = v * n[0] * n[1] - s * n[2];
  M[2] = v * n[0] * n[2] - s * n[1];
  M[6] = v * n[0] * n[2] + s * n[1];
  M[5] = v * n[1] * n[2] + s * n[0];
  M[7] = v * n[1] * n[2] - s * n[0];
}

void rot33z(double* M, const double* n, double theta) {
  const double h = n[0] * n[0] + n[1] * n[1];
  if (h > 0) {
    M[0] = (n[0] * n[0] * n[2] + n[1] * n[1]) / h;
    M[4] = (n[1] * n[1] * n[2] + n[0] * n[0]) / h;
    M[1] = M[3] = n[0] * n[1] * (n[2] - 1.0) / h;
    M[2] = -n[0];
    M[5] = -n[1];
    M[6] = n[0];
    M[7] = n[1];
    M[8] = n[2];
  } else {
    const double sigma = n[2] > 0 ? 1.0 : -1.0;
    clear(M, 9, 0.0);
    M[0] = sigma;
    M[4] = 1.0;
    M[8] = sigma;
  }
  if (theta == 0.0) return;
  const double s = std::sin(theta), c = std::cos(theta);
  for (int i = 0; i < 3; i++) {
    const double m0 = M[3 * i], m1 = M[3 * i + 1];
    M[3 * i] = c * m0 - s * m1;
    M[3 * i + 1] = s * m0 + c * m1;
  }
}

void rot33p(double* M, double* q, const double* U, const double* t, int order) {
  if (!t) {
    double p[4];
    copy(p, q, 4);
    const double nn = dot(p, p, 4);
    if (nn > 0) scale(p, 4, 1.0 / std::sqrt(nn));
    rot33q(M, p);
    return;
  }
  double p[4], dq[12], d2q[24];
  tangent_step(p, order >= 1 ? dq : nullptr, order >= 2 ? d2q : nullptr, U, t, 3, 4);
  if (q) copy(q, p, 4);
  if (!M) return;
  rot33q(M, p);
  if (order < 1) return;
  for (int k = 0; k < 3; k++) rot33qq(M + 9 * (k + 1), p, dq + 4 * k);
  if (order < 2) return;
  for (int j = 0; j < 3; j++)
    for (int i = 0; i <= j; i++) {
      double* D = M + 9 * (4 + packed_index(j, i));
      double B[9];
      rot33qq(D, dq + 4 * i, dq + 4 * j);
      rot33qq(B, p, d2q + 4 * packed_index(j, i));
      add(D, B, 9, 1.0);
    }
}

void rot32p(double* M, double* dM, double* d2M, double* u, const double* U, const double* a) {
  if (!a) {
    clear(M, 9, 0.0);
    const double nn = dot(u, u, 3);
    for (int k = 0; k < 3; k++) M[6 + k] = nn > 0 ? u[k] / std::sqrt(nn) : 0.0;
    return;
  }
  double v[3], dv[6], d2v[9];
  tangent_step(v, dv, d2v, U, a, 2, 3);
  if (u) copy(u, v, 3);
  if (!M) return;
  clear(M, 9, 0.0);
  copy(M + 6, v, 3);
  if (!dM) return;
  clear(dM, 18, 0.0);
  for (int k = 0; k < 2; k++) copy(dM + 9 * k + 6, dv + 3 * k, 3);
  if (!d2M) return;
  clear(d2M, 27, 0.0);
  for (int k = 0; k < 3; k++) copy(d2M + 9 * k + 6, d2v + 3 * k, 3);
}

void rot31p(double* M, double* dM, double* d2M, double* u, const double* U, const double* a) {
  if (!a) {
    const double nn = u[0] * u[0] + u[1] * u[1];
    const double f = nn > 0 ? 1.0 / std::sqrt(nn) : 0.0;
    M[0] = M[1] = 0.0;
    M[2] = u[0] * f;
    M[3] = u[1] * f;
    return;
  }
  double v[2], dv[2], d2v[2];
  tangent_step(v, dv, d2v, U, a, 1, 2);
  if (u) copy(u, v, 2);
  if (!M) return;
  M[0] = M[1] = 0.0;
  M[2] = v[0];
  M[3] = v[1];
  if (!dM) return;
  dM[0] = dM[1] = 0.0;
  dM[2] = dv[0];
  dM[3] = dv[1];
  if (!d2M) return;
  d2M[0] = d2M[1] = 0.0;
  d2M[2] = d2v[0];
  d2M[3] = d2v[1];
}

void umat1n(double* U, const double* v, int n) {
  if (n < 1) return;
  const double vv = dot(v, v, n);
  clear(U, static_cast<int64_t>(n) * n, 0.0);
  int k = 0;
  for (int j = 1; j < n; j++)
    if (std::fabs(v[j]) > std::fabs(v[k])) k = j;
  if (vv > 0) {
    copy(U, v, n);
    scale(U, n, 1.0 / std::sqrt(vv));
  } else {
    U[0] = 1.0;
  }
  for (int j = 0, i = 1; j < n; j++)
    if (j != k) U[static_cast<int64_t>(i++) * n + j] = 1.0;
  // Modified Gram-Schmidt; the squared norm is carried by subtraction.
  for (int i = 1; i < n; i++) {
    double* w = U + static_cast<int64_t>(i) * n;
    double sq = dot(w, w, n);
    for (int j = 0; j < i; j++) {
      const double* r = U + static_cast<int64_t>(j) * n;
      const double d = dot(r, w, n);
      add(w, r, n, -d);
      sq -= d * d;
    }
    scale(w, n, 1.0 / std::sqrt(sq));
  }
}

void rot3x(double* D, const double* X, int n) {
  if (n < 1) return;
  double g[3] = {0.0, 0.0, 0.0};
  for (int i = 0; i < n; i++) add(g, X + 3 * i, 3, 1.0);
  scale(g, 3, 1.0 / n);
  double* Dx = D;
  double* Dy = D + 3 * n;
  double* Dz = D + 6 * n;
  for (int i = 0; i < n; i++) {
    const double dx = X[3 * i] - g[0], dy = X[3 * i + 1] - g[1], dz = X[3 * i + 2] - g[2];
    Dx[3 * i] = 0.0, Dx[3 * i + 1] = -dz, Dx[3 * i + 2] = dy;
    Dy[3 * i] = dz, Dy[3 * i + 1] = 0.0, Dy[3 * i + 2] = -dx;
    Dz[3 * i] = -dy, Dz[3 * i + 1] = dx, Dz[3 * i + 2] = 0.0;
  }
}

void orth33(double* T, double* T1, double* T2, double* T12, const double* S, const double* S1, const double* S2,
            const double* S12, double eps) {
  if (!(T1 && T2)) T12 = nullptr;
  clear(T, 9, 0.0);
  if (T1) clear(T1, 9, 0.0);
  if (T2) clear(T2, 9, 0.0);
  if (T12) clear(T12, 9, 0.0);
  // Pivots by decreasing diagonal, ties to the lower index.
  int o[3] = {0, 1, 2};
  for (int i = 1; i < 3; i++)
    for (int j = i; j > 0 && S[packed_index(o[j], o[j])] > S[packed_index(o[j - 1], o[j - 1])]; j--) {
      const int x = o[j];
      o[j] = o[j - 1];
      o[j - 1] = x;
    }
  const int p = o[0], q = o[1], r = o[2];
  auto s = [&](int i, int j) { return element(S, S1, S2, S12, i, j); };

  const Jet spp = s(p, p);
  if (spp.v <= eps) return;
  const Jet a = invsqrt(spp);
  put(T, T1, T2, T12, 0, p, a);

  const Jet Q = -(a * s(p, q));
  const Jet R = s(q, q) - Q * Q;
  if (R.v <= eps) return;
  const Jet b = invsqrt(R);
  const Jet t1p = a * Q * b;
  put(T, T1, T2, T12, 1, q, b);
  put(T, T1, T2, T12, 1, p, t1p);

  const Jet Q1 = -(a * s(p, r));
  const Jet Q2 = -(t1p * s(p, r) + b * s(q, r));
  const Jet D = s(r, r) - Q1 * Q1 - Q2 * Q2;
  if (D.v <= eps) return;
  const Jet c = invsqrt(D);
  put(T, T1, T2, T12, 2, p, (a * Q1 + t1p * Q2) * c);
  put(T, T1, T2, T12, 2, q, b * Q2 * c);
  put(T, T1, T2, T12, 2, r, c);
}

void xyabc(double* x, double* y, double a, double b, double c) {
  if (c == 0.0) {
    *x = 0.0;
    *y = std::fabs(a);
    return;
  }
  *x = 0.5 * (c + (a + b) * (a - b) / c);
  *y = std::sqrt(std::fabs((a + *x) * (a - *x)));
}

void rot33p_test(const double* U, const double* t) {
  double A[90], Ap[90], Am[90], F[36], D[9];
  double tt[3] = {t[0], t[1], t[2]};
  std::printf("U:\n");
  prmat(U, 4, -4, 0);
  rot33p(A, nullptr, U, tt, 2);
  std::printf("A:\n");
  prmat(A, 3, -3, 0);
  for (int i = 0; i < 3; i++) {
    const double ti = tt[i];
    tt[i] = ti + kStep;
    rot33p(Ap, nullptr, U, tt, 1);
    tt[i] = ti - kStep;
    rot33p(Am, nullptr, U, tt, 1);
    tt[i] = ti;
    for (int k = 0; k < 36; k++) F[k] = (Ap[k] - Am[k]) * kHalfInverseStep;
    std::printf("A(%d):\n", i);
    prmat(A + 9 * (i + 1), 3, -3, 0);
    std::printf("max=%5.0e\n", max_abs_difference(D, A + 9 * (i + 1), F, 9));
    prmat(D, 3, -3, 0);
    for (int j = 0; j < 3; j++) {
      const double* H = A + 9 * (4 + packed_index(i, j));
      std::printf("A(%d,%d):\n", j, i);
      prmat(H, 3, -3, 0);
      std::printf("max=%5.0e\n", max_abs_difference(D, F + 9 * (j + 1), H, 9));
      prmat(D, 3, -3, 0);
    }
  }
}

void rot33q_test(const double* A) {
  double q[4], Z[9], D[9];
  rotq33(q, A);
  rot33q(Z, q);
  std::printf("A:\n");
  prmat(A, 3, -3, 0);
  std::printf("Z:\n");
  prmat(Z, 3, -3, 0);
  std::printf("u=%12.10lf\n", dot(q, q, 4));
  std::printf("max=%5.0e\n", max_abs_difference(D, Z, A, 9));
  prmat(D, 3, -3, 0);
}

}  // namespace qv
