// Rigid-motion basis and rotations of derivative arrays: the counts of tr6
// for one atom, collinear and general structures, orthonormality, the span
// of the rotations (every generator e_c x (r - centroid) lies in it),
// invariance under translation; the rotations against explicit products with
// the block-diagonal matrix of U.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/rigid_motions.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

// A proper rotation (row-major) about the axis (1, 2, 2)/3 by 0.7 rad.
V rotation() {
  const double c = std::cos(0.7), s = std::sin(0.7), t = 1 - c;
  const double x = 1.0 / 3, y = 2.0 / 3, z = 2.0 / 3;
  return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
          t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

struct MotionCase {
  const char* name;
  V x;
  int rows;
};

TEST(Tr6, CountsOrthonormalAndSpanning) {
  const std::vector<MotionCase> cases = {
      {"one atom", {0.3, -0.2, 1.1}, 3},
      {"diatomic", {0, 0, 0, 0.4, 1.0, -0.3}, 5},
      {"collinear triatomic", {1, 1, 1, 2, 3, 4, 3, 5, 7}, 5},
      {"bent triatomic", {0, 0, 0, 1.8, 0, 0, -0.4, 1.7, 0}, 6},
      {"general", {0.1, 0.2, 0.3, 2.0, -0.5, 0.4, -1.0, 1.9, 0.8, 0.7, 0.6, -2.2}, 6},
  };
  for (const MotionCase& c : cases) {
    const int n = static_cast<int>(c.x.size());
    V T(6 * n, 99.0);
    EXPECT_EQ(tr6(T.data(), c.x.data(), n), c.rows) << c.name;
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += T[i * n + k] * T[j * n + k];
        EXPECT_NEAR(s, i == j && i < c.rows ? 1.0 : 0.0, 1e-12) << c.name << " " << i << j;
      }
    // The rotation generators lie in the span of rows 3 .. rows - 1.
    const int N = n / 3;
    double cen[3] = {0, 0, 0};
    for (int a = 0; a < N; ++a)
      for (int k = 0; k < 3; ++k) cen[k] += c.x[3 * a + k] / N;
    for (int axis = 0; axis < 3; ++axis) {
      V r(n, 0.0);
      for (int a = 0; a < N; ++a) {
        const double d[3] = {c.x[3 * a] - cen[0], c.x[3 * a + 1] - cen[1], c.x[3 * a + 2] - cen[2]};
        const double e[3] = {double(axis == 0), double(axis == 1), double(axis == 2)};
        r[3 * a] = e[1] * d[2] - e[2] * d[1];
        r[3 * a + 1] = e[2] * d[0] - e[0] * d[2];
        r[3 * a + 2] = e[0] * d[1] - e[1] * d[0];
      }
      V rest = r;
      for (int i = 3; i < c.rows; ++i) {
        double p = 0;
        for (int k = 0; k < n; ++k) p += T[i * n + k] * r[k];
        for (int k = 0; k < n; ++k) rest[k] -= p * T[i * n + k];
      }
      for (double v : rest) EXPECT_NEAR(v, 0.0, 1e-12) << c.name << " axis " << axis;
    }
  }
}

TEST(Tr6, TranslationChangesNothing) {
  V x = {0.1, 0.2, 0.3, 2.0, -0.5, 0.4, -1.0, 1.9, 0.8};
  V y = x;
  for (int a = 0; a < 3; ++a) {
    y[3 * a] += 5.0;
    y[3 * a + 1] -= 2.5;
    y[3 * a + 2] += 0.75;
  }
  V T1(54), T2(54);
  tr6(T1.data(), x.data(), 9);
  tr6(T2.data(), y.data(), 9);
  for (int k = 0; k < 54; ++k) EXPECT_NEAR(T1[k], T2[k], 1e-13);
}

// Reference: D^T H D with D = blockdiag(U, ..., U), H full.
V turned_full(const V& H, const V& U, int n) {
  V R(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
          s += U[3 * p + i % 3] * H[(3 * (i / 3) + p) * n + 3 * (j / 3) + q] * U[3 * q + j % 3];
      R[i * n + j] = s;
    }
  return R;
}

TEST(Rot3, HessianTensorsAndVectors) {
  const int N = 3, n = 9;
  const V U = rotation();
  V H(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) H[i * n + j] = H[j * n + i] = std::sin(1.0 + i + 2.0 * j);
  V P(n * (n + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = H[i * n + j];
  V Q = P;
  const V I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  rot3_H(Q.data(), I.data(), N);
  for (size_t k = 0; k < P.size(); ++k) EXPECT_EQ(Q[k], P[k]);
  rot3_H(P.data(), U.data(), N);
  const V R = turned_full(H, U, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(P[i * (i + 1) / 2 + j], R[i * n + j], 1e-14);

  // Tensors, full and packed.
  V A = {1, 2, 3, 4, 5, 6, 7, 8, 10};
  V S = {1, 2, 3, 4, 5, 6};  // packed xx, xy, yy, xz, yz, zz
  V Afull = A, Sfull = {1, 2, 4, 2, 3, 5, 4, 5, 6};
  rot3_A(A.data(), U.data(), 1, 1);
  rot3_A(S.data(), U.data(), 1, 0);
  const V Ar = turned_full(Afull, U, 3), Sr = turned_full(Sfull, U, 3);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(A[k], Ar[k], 1e-14);
  const int pk[6][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(S[k], Sr[3 * pk[k][0] + pk[k][1]], 1e-14);

  // One 3-vector, and two rows over two atoms stored column by column.
  V v = {0.3, -1.2, 2.0};
  rot3_ng(v.data(), U.data(), 1, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], U[i] * 0.3 - U[3 + i] * 1.2 + U[6 + i] * 2.0, 1e-15);
  V X(2 * 6);
  for (int k = 0; k < 12; ++k) X[k] = 0.1 * k - 0.4;
  V X0 = X;
  rot3_ng(X.data(), U.data(), 2, 2);
  for (int row = 0; row < 2; ++row)
    for (int a = 0; a < 2; ++a)
      for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int p = 0; p < 3; ++p) s += U[3 * p + i] * X0[(3 * a + p) * 2 + row];
        EXPECT_NEAR(X[(3 * a + i) * 2 + row], s, 1e-15);
      }
}

}  // namespace
}  // namespace qv
