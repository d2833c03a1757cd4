// Rigid-motion basis of a structure and rotations of derivative arrays.
//
// tr6: the rotation generators e_c x (r_a - centroid) span the rotations; the
// overlap S = R R^T (3 x 3) is diagonalised and every eigenvector with an
// eigenvalue of at least 1e-8 gives the orthonormal rotation
// sum_j q_j R_j / sqrt(lambda). A collinear structure has one eigenvalue
// zero (the turn about its axis), one atom all three. The translations are
// the unit vectors sqrt(1/N) per atom. No masses enter.
// Tested by tests/geometry/drivers/rigid_motions_test.cpp.
#include "geometry/drivers/rigid_motions.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kRotationFloor = 1e-8;


// out = U^T A U for full 3 x 3 matrices stored by rows.
void turn(double* out, const double* A, const double* U) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int l = 0; l < 3; ++l) t[3 * i + l] = U[i] * A[l] + U[3 + i] * A[3 + l] + U[6 + i] * A[6 + l];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = t[3 * i] * U[j] + t[3 * i + 1] * U[3 + j] + t[3 * i + 2] * U[6 + j];
}

}  // namespace

int tr6(double* T, const double* x, int n) {
  const int N = n / 3;
  clear(T, 6 * static_cast<int64_t>(n), 0.0);
  if (N < 1) return 3;
  double c[3] = {0.0, 0.0, 0.0};
  for (int a = 0; a < N; ++a)
    for (int k = 0; k < 3; ++k) c[k] += x[3 * a + k];
  for (int k = 0; k < 3; ++k) c[k] /= N;

  double* R[3] = {T, T + n, T + 2 * n};
  for (int a = 0; a < N; ++a) {
    const double dx = x[3 * a] - c[0], dy = x[3 * a + 1] - c[1], dz = x[3 * a + 2] - c[2];
    R[0][3 * a + 1] = -dz;
    R[0][3 * a + 2] = dy;
    R[1][3 * a] = dz;
    R[1][3 * a + 2] = -dx;
    R[2][3 * a] = -dy;
    R[2][3 * a + 1] = dx;
  }
  double S[6], q[9], lambda[3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) S[packed_index(i, j)] = dot(R[i], R[j], n);
  jacdiag(S, q, lambda, 3, 0);
  int r = 0;
  for (int k = 0; k < 3; ++k) {
    if (!(lambda[k] >= kRotationFloor)) continue;
    const double f = 1.0 / std::sqrt(lambda[k]);
    for (int j = 0; j < 3; ++j) q[3 * r + j] = q[3 * k + j] * f;
    ++r;
  }
  for (int k = r; k < 3; ++k)
    for (int j = 0; j < 3; ++j) q[3 * k + j] = 0.0;
  for (int k = 0; k < r; ++k) {
    double* row = T + (3 + k) * static_cast<int64_t>(n);
    for (int j = 0; j < 3; ++j) add(row, R[j], n, q[3 * k + j]);
  }
  clear(T, 3 * static_cast<int64_t>(n), 0.0);
  const double u = std::sqrt(1.0 / N);
  for (int t = 0; t < 3; ++t)
    for (int a = 0; a < N; ++a) T[t * static_cast<int64_t>(n) + 3 * a + t] = u;
  return 3 + r;
}

void rot3_H(double* H, const double* U, int N) {
  double B[9];
  for (int64_t a = 0; a < N; ++a) {
    for (int64_t b = 0; b <= a; ++b) {
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) B[3 * p + q] = H[packed_index(3 * a + p, 3 * b + q)];
      turn(B, B, U);
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
          if (a != b || q <= p) H[packed_index(3 * a + p, 3 * b + q)] = B[3 * p + q];
    }
  }
}

void rot3_A(double* A, const double* U, int m, int full) {
  double B[9];
  for (int t = 0; t < m; ++t) {
    if (full != 0) {
      turn(A + 9 * t, A + 9 * t, U);
      continue;
    }
    double* p = A + 6 * t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) B[3 * i + j] = p[packed_index(i, j)];
    turn(B, B, U);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) p[packed_index(i, j)] = B[3 * i + j];
  }
}

void rot3_ng(double* X, const double* U, int rows, int N) {
  for (int64_t i = 0; i < rows; ++i) {
    for (int64_t a = 0; a < N; ++a) {
      double* v[3] = {X + (3 * a) * rows + i, X + (3 * a + 1) * rows + i, X + (3 * a + 2) * rows + i};
      double w[3];
      for (int k = 0; k < 3; ++k) w[k] = U[k] * *v[0] + U[3 + k] * *v[1] + U[6 + k] * *v[2];
      for (int k = 0; k < 3; ++k) *v[k] = w[k];
    }
  }
}

}  // namespace qv
