// Rigid-fragment coordinates and rigid-body modes (see rigid_fragments.hpp).
// Positions x_j = t + M^T P_j with M from the tangent-step kernels rot33p
// (b = 3) and rot32p (b = 2); a derivative of M turns P the same way, and the
// translation blocks are unit vectors. The rotation modes are W R0, R0 the
// three raw vectors e_k x (x_j - centroid) of rot3x and W the pivoted
// orthonormalisation of their Gram matrix S = R0 R0^T (orth33); rot3x is linear
// in the positions, so dR0 = rot3x(dX) and the derivatives of S and W follow by
// the product rule. Near a pivot at the threshold the modes switch rank and
// their derivatives are meaningless: callers keep fragments away from it.
// s3tr orthonormalises symmetrically instead: W = S^-1/2 over the eigenvalues
// of S above thr^2 (the others dropped, so a linear fragment keeps the
// projector onto its two modes), dW in the eigenbasis of S by s32nn, whose
// kept-dropped terms turn the kept space with the parameters.
// Tests: tests/geometry/dynamics/rigid_fragments_test.cpp.
#include "geometry/dynamics/rigid_fragments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/structures/rotation_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kModeThreshold = 1e-4;  // rigid_set: pivots below its square drop a rotation mode
constexpr double kTestStep = 1e-4;       // x3tr_test: displacement along dX
constexpr double kTestHalfInverse = 5000.0;

int pairs(int n) { return static_cast<int>(packed_size(n)); }

// Translation parameters into t, and the unit vector of parameter k.
void translation(double* t, const double* v, int a) {
  t[0] = a == 3 ? v[0] : a == 2 ? v[0] : 0.0;
  t[1] = a == 3 ? v[1] : 0.0;
  t[2] = a == 3 ? v[2] : a == 2 ? v[1] : v[0];
}
int translated_axis(int a, int k) { return a == 3 ? k : a == 2 ? 2 * k : 2; }

// y_j = A^T p_j for the c points p.
void turn(double* Y, const double* A, const double* P, int c) {
  for (int j = 0; j < c; j++)
    for (int k = 0; k < 3; k++) Y[3 * j + k] = P[3 * j] * A[k] + P[3 * j + 1] * A[3 + k] + P[3 * j + 2] * A[6 + k];
}

// Packed 3 x 3 symmetric A B^T + B A^T (rows of m doubles); B null: zero.
void gram2(double* S, const double* A, const double* B, int64_t m) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j <= i; j++) S[packed_index(i, j)] = dot(A + i * m, B + j * m, m) + dot(B + i * m, A + j * m, m);
}

// Y += W Z, W 3 x 3 row by row, Z and Y 3 rows of m.
void mix(double* Y, const double* W, const double* Z, int64_t m) {
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 3; k++)
      if (W[3 * i + k] != 0.0) add(Y + i * m, Z + k * m, m, W[3 * i + k]);
}

// Columns 3 off .. 3 (off + c) - 1 of the rows of a 3N-column matrix.
void put_rows(double* A, const double* B, int rows, int c, int off, int N) {
  for (int r = 0; r < rows; r++)
    copy(A + static_cast<int64_t>(r) * 3 * N + 3 * off, B + static_cast<int64_t>(r) * 3 * c, 3 * c);
}

// The three unit translations of c atoms, rows of 3c.
void translation_modes(double* T, int c) {
  const int64_t m = 3 * static_cast<int64_t>(c);
  clear(T, 3 * m, 0.0);
  const double f = 1.0 / std::sqrt(static_cast<double>(c));
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < c; j++) T[k * m + 3 * j + k] = f;
}

double max_deviation(const double* A, const double* B, int64_t n) {
  double m = 0.0;
  for (int64_t k = 0; k < n; k++) m = std::fmax(m, std::fabs(A[k] - B[k]));
  return m;
}

}  // namespace

void rigid_coord(double* X, double* dX, double* d2X, const double* P, double* S, double* U, double* v, int a, int b,
                 int c) {
  const int n = a + b;
  if (c == -1) {
    const double t[3] = {S[0], S[1], S[2]};
    if (a == 3) copy(v, t, 3);
    if (a == 2) v[0] = t[0], v[1] = t[2];
    if (a == 1) v[0] = t[2];
    if (b == 3) umat1n(U, S + 3, 4);
    if (b == 2) umat1n(U, S + 3, 3);
    for (int k = a; k < n; k++) v[k] = 0.0;
    return;
  }
  if (c == -2) {
    translation(S, v, a);
    clear(S + 3, 4, 0.0);
    const int dim = b == 3 ? 4 : 3;
    for (int k = 0; k < b; k++) add(S + 3, U + (k + 1) * dim, dim, v[a + k]);
    return;
  }
  const int order = d2X ? 2 : dX ? 1 : 0;
  // M, then b matrices of first and b(b+1)/2 of second derivatives.
  double M[90], t[3];
  const double* dM = M + 9;
  const double* d2M = M + 9 * (1 + b);
  if (v) {
    translation(t, v, a);
    double o[4] = {0.0, 0.0, 0.0, 0.0};
    if (b == 3) rot33p(M, o, U, v + a, order);
    if (b == 2) rot32p(M, order >= 1 ? M + 9 : nullptr, order >= 2 ? M + 27 : nullptr, o, U, v + a);
    if (S) copy(S, t, 3), copy(S + 3, o, 4);
  } else {
    copy(t, S, 3);
    if (b == 3) rot33p(M, S + 3, nullptr, nullptr, 0);
    if (b == 2) rot32p(M, nullptr, nullptr, S + 3, nullptr, nullptr);
  }
  if (b == 0) {
    clear(M, 9, 0.0);
    M[0] = M[4] = M[8] = 1.0;
  }
  if (X) {
    turn(X, M, P, c);
    for (int j = 0; j < c; j++) add(X + 3 * j, t, 3, 1.0);
  }
  if (!v) return;
  const int64_t m = 3 * static_cast<int64_t>(c);
  if (dX) {
    for (int k = 0; k < a; k++) {
      clear(dX + k * m, m, 0.0);
      for (int j = 0; j < c; j++) dX[k * m + 3 * j + translated_axis(a, k)] = 1.0;
    }
    for (int k = 0; k < b; k++) turn(dX + (a + k) * m, dM + 9 * k, P, c);
  }
  if (d2X) {
    clear(d2X, pairs(n) * m, 0.0);
    for (int k = 0; k < b; k++)
      for (int l = 0; l <= k; l++) turn(d2X + packed_index(a + k, a + l) * m, d2M + 9 * packed_index(k, l), P, c);
  }
}

void x3tr(double* T, double* R, double* dR, double* d2R, const double* X, const double* dX, double thr,
          const double* d2X, int c, int n) {
  const int64_t m = 3 * static_cast<int64_t>(c), m3 = 3 * m;
  const double eps = thr * thr;
  // R0, dR0 per parameter, the second-derivative vectors, their sum.
  double* R0 = arena_alloc<double>((n + 3) * m3);
  double* dR0 = R0 + m3;
  double* d2R0 = dR0 + n * m3;
  double* Y = d2R0 + m3;
  rot3x(R0, X, c);
  for (int k = 0; k < n; k++) rot3x(dR0 + k * m3, dX + k * m, c);
  double S[6], Si[6], Sj[6], Sij[6], W[9], Wi[9], Wj[9], Wij[9];
  gram2(S, R0, R0, m);
  scale(S, 6, 0.5);
  if (d2R) {
    for (int j = 0; j < n; j++)
      for (int i = 0; i <= j; i++) {
        if (d2X) {
          rot3x(d2R0, d2X + packed_index(j, i) * m, c);
        } else {
          clear(d2R0, m3, 0.0);
        }
        const double* Ri = dR0 + i * m3;
        const double* Rj = dR0 + j * m3;
        gram2(Si, R0, Ri, m);
        gram2(Sj, R0, Rj, m);
        gram2(Sij, Ri, Rj, m);
        gram2(Wij, R0, d2R0, m);  // scratch for the last two terms of S_ij
        add(Sij, Wij, 6, 1.0);
        orth33(W, Wi, Wj, Wij, S, Si, Sj, Sij, eps);
        clear(Y, m3, 0.0);
        mix(Y, W, d2R0, m);
        mix(Y, Wj, Ri, m);
        mix(Y, Wi, Rj, m);
        mix(Y, Wij, R0, m);
        copy(d2R + packed_index(j, i) * m3, Y, m3);
      }
  }
  for (int k = 0; k < n; k++) {
    const double* Rk = dR0 + k * m3;
    gram2(Si, R0, Rk, m);
    orth33(W, Wi, nullptr, nullptr, S, Si, nullptr, nullptr, eps);
    double* out = dR + k * m3;
    clear(out, m3, 0.0);
    mix(out, W, Rk, m);
    mix(out, Wi, R0, m);
  }
  orth33(W, nullptr, nullptr, nullptr, S, nullptr, nullptr, nullptr, eps);
  clear(R, m3, 0.0);
  mix(R, W, R0, m);
  translation_modes(T, c);
  arena_free(R0);
}

void x3tr(double* T, double* R, double* dR, const double* X, const double* dX, double thr, int c, int n) {
  x3tr(T, R, dR, nullptr, X, dX, thr, nullptr, c, n);
}

void s3tr(double* T, double* R, double* dR, const double* X, const double* dX, double thr, int c, int n) {
  const int64_t m = 3 * static_cast<int64_t>(c), m3 = 3 * m;
  double* R0 = arena_alloc<double>((n + 1) * m3);
  double* dR0 = R0 + m3;
  rot3x(R0, X, c);
  for (int k = 0; k < n; k++) rot3x(dR0 + k * m3, dX + k * m, c);
  double S[6], V[9], e[3];
  gram2(S, R0, R0, m);
  scale(S, 6, 0.5);
  jacdiag(S, V, e, 3, 0);
  ordev(V, e, 3, 3, -1);
  int kept = 0;
  while (kept < 3 && e[kept] > thr * thr) kept++;
  // W = V^T diag(g^-1/2) V over the kept eigenvalues (V holds eigenvectors as rows).
  double W[9] = {};
  for (int r = 0; r < kept; r++)
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) W[3 * i + j] += V[3 * r + i] * V[3 * r + j] / std::sqrt(e[r]);
  for (int k = 0; k < n; k++) {
    const double* Rk = dR0 + k * m3;
    double Sk[6], B[6], Xk[6], dW[9] = {};
    gram2(Sk, R0, Rk, m);
    for (int p = 0; p < 3; p++)
      for (int q = 0; q <= p; q++) {
        double b = 0.0;
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++)
            b += V[3 * p + i] * Sk[packed_index(std::max(i, j), std::min(i, j))] * V[3 * q + j];
        B[packed_index(p, q)] = b;
      }
    s32nn(Xk, B, e, kept, 3 - kept);
    for (int p = 0; p < 3; p++)
      for (int q = 0; q < 3; q++) {
        const double x = Xk[packed_index(std::max(p, q), std::min(p, q))];
        if (x == 0.0) continue;
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++) dW[3 * i + j] += x * V[3 * p + i] * V[3 * q + j];
      }
    double* out = dR + k * m3;
    clear(out, m3, 0.0);
    mix(out, W, Rk, m);
    mix(out, dW, R0, m);
  }
  clear(R, m3, 0.0);
  mix(R, W, R0, m);
  translation_modes(T, c);
  arena_free(R0);
}

void rigid_set(double* X, double* D, double* D2, double* T, double* R, double* dR, double* d2R, const double* P,
               double* U, double* v, int a, int b, int c, int off, int N) {
  const int n = v ? a + b : 0;
  const int64_t m = 3 * static_cast<int64_t>(c), m3 = 3 * m;
  // Positions, dX, d2X, T, R, dR, d2R of the fragment alone.
  double* x = arena_alloc<double>(m * (1 + n + pairs(n)) + m3 * (2 + n + pairs(n)));
  double* dx = x + m;
  double* d2x = dx + n * m;
  double* t = d2x + pairs(n) * m;
  double* r = t + m3;
  double* dr = r + m3;
  double* d2r = dr + n * m3;
  if (v) {
    rigid_coord(x, dx, d2x, P, nullptr, U, v, a, b, c);
  } else {
    copy(x, P, m);
  }
  x3tr(t, r, dr, v && d2R ? d2r : nullptr, x, dx, kModeThreshold, d2x, c, n);
  put_rows(X, x, 1, c, off, N);
  put_rows(T, t, 3, c, off, N);
  put_rows(R, r, 3, c, off, N);
  if (v) {
    put_rows(D, dx, n, c, off, N);
    if (D2) put_rows(D2, d2x, pairs(n), c, off, N);
    put_rows(dR, dr, 3 * n, c, off, N);
    if (d2R) put_rows(d2R, d2r, 3 * pairs(n), c, off, N);
  }
  arena_free(x);
}

void x3tr_test(const double* X, const double* dX, int c, int n, double thr) {
  const int64_t m = 3 * static_cast<int64_t>(c), m3 = 3 * m;
  // T, R, dR, d2R at X; R+, dR+, R-, dR-, displaced X, differences.
  double* T = arena_alloc<double>(m3 * (2 + n + pairs(n)) + 2 * m3 * (1 + n) + m + m3 * (1 + n));
  double* R = T + m3;
  double* dR = R + m3;
  double* d2R = dR + n * m3;
  double* Rp = d2R + pairs(n) * m3;
  double* Rm = Rp + m3 * (1 + n);
  double* Xd = Rm + m3 * (1 + n);
  double* F = Xd + m;
  x3tr(T, R, dR, d2R, X, dX, thr, nullptr, c, n);
  std::printf("r:\n");
  prmat(X, c, -3, 0);
  std::printf("u:\n");
  prmat(R, 3, -static_cast<int>(m), 0);
  for (int i = 0; i < n; i++) {
    copy(Xd, X, m);
    add(Xd, dX + i * m, m, kTestStep);
    x3tr(T, Rp, Rp + m3, Xd, dX, thr, c, n);
    copy(Xd, X, m);
    add(Xd, dX + i * m, m, -kTestStep);
    x3tr(T, Rm, Rm + m3, Xd, dX, thr, c, n);
    for (int64_t k = 0; k < m3 * (1 + n); k++) F[k] = (Rp[k] - Rm[k]) * kTestHalfInverse;
    std::printf("x(%d):\n", i);
    prmat(dX + i * m, c, -3, 0);
    std::printf("v(%d):\n", i);
    prmat(dR + i * m3, 3, -static_cast<int>(m), 0);
    prmat(F, 3, -static_cast<int>(m), 0);
    std::printf("max=%5.0e:\n", max_deviation(dR + i * m3, F, m3));
    for (int j = 0; j < n; j++) {
      const double* H = d2R + packed_index(i, j) * m3;
      std::printf("w(%d,%d):\n", i, j);
      prmat(H, 3, -static_cast<int>(m), 0);
      prmat(F + (1 + j) * m3, 3, -static_cast<int>(m), 0);
      std::printf("max=%5.0e:\n", max_deviation(H, F + (1 + j) * m3, m3));
    }
  }
  arena_free(T);
}

}  // namespace qv
