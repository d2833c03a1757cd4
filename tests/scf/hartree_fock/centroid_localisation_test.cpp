// Centroid localisation: one vector stays; two vectors on centres far apart,
// mixed at 45 degrees, come apart again (each centre on one vector, the
// functional raised to its maximum); a threshold above every angle rotates
// nothing; the rotation is orthogonal. On records: the valence orbitals of
// water localised in place of the canonical ones (same space, orthonormal,
// every pair stationary, the functional raised), the other rows untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "scf/kernels/centroid_localisation.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

std::string localise(V& X, V& U, V* centres, int m, double threshold) {
  testing::internal::CaptureStdout();
  local3oo(X.data(), U.data(), centres ? centres->data() : nullptr, m, threshold);
  return testing::internal::GetCapturedStdout();
}

TEST(Local3oo, OneVector) {
  V X = {1.0, 2.0, 3.0}, U(1);
  const std::string out = localise(X, U, nullptr, 1, 1e-12);
  EXPECT_EQ(U[0], 1.0);
  EXPECT_NE(out.find("nij=0"), std::string::npos) << out;
}

TEST(Local3oo, TwoMixedCentres) {
  // Position matrices of two orthonormal functions centred at z = +-5, mixed
  // by 45 degrees: X_z = R diag(5, -5) R^T, X_x = X_y = 0.
  const double c = std::sqrt(0.5);
  V X = {0, 0, 0, 0, 0, 0, c * c * 5 - c * c * 5, c * c * 5 + c * c * 5, c * c * 5 - c * c * 5};
  V U(4), centres(6);
  const std::string out = localise(X, U, &centres, 2, 1e-12);
  EXPECT_NEAR(std::fabs(centres[2]), 5.0, 1e-10);
  EXPECT_NEAR(centres[2] + centres[5], 0.0, 1e-10);
  EXPECT_NEAR(std::fabs(X[7]), 0.0, 1e-10);  // no coupling left
  EXPECT_NEAR(U[0] * U[0] + U[1] * U[1], 1.0, 1e-14);
  EXPECT_NEAR(U[0] * U[2] + U[1] * U[3], 0.0, 1e-14);
  EXPECT_NE(out.find("xx=50.0000000000,0.0000000000"), std::string::npos) << out;
}

TEST(Local3oo, ThresholdAboveEveryAngle) {
  V X = {0, 0, 0, 0, 0, 0, 1.0, 0.01, -1.0}, U(4);
  const std::string out = localise(X, U, nullptr, 2, 10.0);
  EXPECT_EQ(U, (V{1, 0, 0, 1}));
  EXPECT_NE(out.find("nij=0"), std::string::npos) << out;
}

// sum_j sum_c (c_j^T X_c c_j)^2 and the pair gradients over the m orbitals.
struct Centroids {
  double functional = 0.0, gradient = 0.0;
};
Centroids centroids(const std::vector<double>& Sxyz, const double* C, int n, int m) {
  const int64_t np = int64_t{n} * (n + 1) / 2;
  Centroids r;
  std::vector<double> X(3 * m * m);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> M(Sxyz.begin() + c * np, Sxyz.begin() + (c + 1) * np);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) X[(c * m + i) * m + j] = sandwich(M, C + i * n, C + j * n, n);
  }
  for (int j = 0; j < m; ++j)
    for (int c = 0; c < 3; ++c) r.functional += X[(c * m + j) * m + j] * X[(c * m + j) * m + j];
  for (int j = 0; j < m; ++j)
    for (int l = 0; l < j; ++l) {
      double B = 0.0;
      for (int c = 0; c < 3; ++c) B += X[(c * m + l) * m + j] * (X[(c * m + j) * m + j] - X[(c * m + l) * m + l]);
      r.gradient = std::max(r.gradient, std::fabs(B));
    }
  return r;
}

TEST_F(HfRecords, LocalisedOrbitalsOnRecords) {
  load(water("cc-pVDZ"));
  const double enn = prepare(nullptr, false);
  direct(enn, 5, 5, 1, 64, 1e-10);
  const int n = n_, m = 4;
  const auto C = record("Ca", int64_t{n} * n);
  const auto S = record("S", npk());
  const auto Sxyz = record("Sxyz", 3 * npk());
  std::vector<double> sentinel(int64_t{n} * n, -7.0);
  disk_write("L", 0, sentinel.data(), 8 * int64_t{n} * n);
  testing::internal::CaptureStdout();
  localCno("L", "U", "Ca", "Sxyz", 1, m, n);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" localize: xx="), std::string::npos) << out;
  const auto L = record("L", int64_t{n} * n);
  const auto U = record("U", m * m);
  for (int p = 0; p < n; ++p) {
    EXPECT_EQ(L[p], -7.0);
    EXPECT_EQ(L[(1 + m) * n + p], -7.0);
  }
  // Orthonormal, and the localised orbital l is row l of U over the input ones.
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(sandwich(S, &L[(1 + i) * n], &L[(1 + j) * n], n), i == j ? 1.0 : 0.0, 1e-10);
    for (int p = 0; p < n; ++p) {
      double x = 0.0;
      for (int k = 0; k < m; ++k) x += U[i * m + k] * C[(1 + k) * n + p];
      EXPECT_NEAR(L[(1 + i) * n + p], x, 1e-12);
    }
    // Same space: its projection on the input orbitals keeps all its norm.
    double w = 0.0;
    for (int k = 0; k < m; ++k) {
      const double q = sandwich(S, &L[(1 + i) * n], &C[(1 + k) * n], n);
      w += q * q;
    }
    EXPECT_NEAR(w, 1.0, 1e-10);
  }
  const Centroids before = centroids(Sxyz, &C[n], n, m), after = centroids(Sxyz, &L[n], n, m);
  EXPECT_GT(after.functional, before.functional + 0.1);
  EXPECT_LT(after.gradient, 1e-8);
  EXPECT_GT(before.gradient, 1e-3);

  // Without a U record only the orbitals are written; a new record gets room
  // for the rows before them.
  testing::internal::CaptureStdout();
  localCno("L2", nullptr, "Ca", "Sxyz", 1, m, n);
  testing::internal::GetCapturedStdout();
  const auto L2 = record("L2", (1 + m) * n);
  for (int p = 0; p < m * n; ++p) EXPECT_EQ(L2[n + p], L[n + p]);
}

}  // namespace
}  // namespace qv
