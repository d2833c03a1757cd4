// The pair-class diagonaliser's parts against closed forms: the column
// elimination is an orthogonal transformation that leaves zeros under its
// pivots and finds the rank of a deficient block; classes number patterns by
// first appearance; a single class makes no pairs, two classes without shared
// atoms only their header; pair orbitals formed on the shared atoms
// diagonalise F there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "functional_fixture.hpp"
#include "models/qm/orbital_models/pair_class_diagonaliser.hpp"

namespace qv {
namespace {

using namespace functional_test;

TEST(QmPairClasses, ColumnEliminationIsOrthogonalAndFindsTheRank) {
  const int r = 4, m = 3;
  std::vector<double> A = sequence(r * m, 11), A0 = A, X(m * m);
  EXPECT_EQ(qm_t_i_c0(A.data(), X.data(), r, m), 3);
  for (int i = 0; i < r; ++i)
    for (int q = 0; q < m; ++q) {
      double x = 0;
      for (int l = 0; l < m; ++l) x += A0[i + r * l] * X[l + m * q];
      EXPECT_NEAR(A[i + r * q], x, 1e-14);  // A X
      if (i < q) {
        EXPECT_NEAR(A[i + r * q], 0.0, 1e-14);
      }
    }
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      double x = 0;
      for (int l = 0; l < m; ++l) x += X[l + m * a] * X[l + m * b];
      EXPECT_NEAR(x, a == b ? 1.0 : 0.0, 1e-14);
    }
  // Two equal columns and one twice the first: rank 1, the later columns vanish.
  std::vector<double> D = {0.3, -0.4, 0.5, 0.3, -0.4, 0.5, 0.6, -0.8, 1.0};
  std::vector<double> Y(9);
  EXPECT_EQ(qm_t_i_c0(D.data(), Y.data(), 3, 3), 1);
  for (int i = 3; i < 9; ++i) EXPECT_NEAR(D[i], 0.0, 1e-14);
}

TEST(QmPairClasses, ClassesAndPairs) {
  arena();
  const int32_t P[4 * 3] = {1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1};
  int32_t cls[4];
  EXPECT_EQ(qm_t_i_set(cls, P, 3, 4), 2);
  EXPECT_EQ(std::vector<int32_t>(cls, cls + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  // One class for all: no pair line.
  const int32_t offsets[4] = {0, 2, 4, 6};
  std::vector<int32_t> all(6 * 3, 1);
  std::vector<double> F = model_fock(6, 5), C(36, 0.0);
  for (int i = 0; i < 6; ++i) C[7 * i] = 1;
  testing::internal::CaptureStdout();
  qm_t_i_diag(F.data(), C.data(), offsets, all.data(), 3, 6);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Nc = 1:"), std::string::npos);
  EXPECT_EQ(out.find("ij="), std::string::npos);
  // Two classes on disjoint atoms: the header and the two patterns only.
  std::vector<int32_t> apart = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1};
  testing::internal::CaptureStdout();
  qm_t_i_diag(F.data(), C.data(), offsets, apart.data(), 3, 6);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ij= 1, 2 N= 2, 4; 0; 2, 4 M= 4, 2"), std::string::npos) << out;
  EXPECT_EQ(out.find("ci:"), std::string::npos);
  // Overlapping patterns from the unit matrix: the orbitals of both classes
  // on the shared atom become eigenvectors of F there.
  std::vector<int32_t> overlap = {1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1};
  testing::internal::CaptureStdout();
  qm_t_i_diag(F.data(), C.data(), offsets, overlap.data(), 3, 6);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ij= 1, 2 N= 4, 4; 2; 2, 2 M= 2, 4"), std::string::npos) << out;
  // Class 1 (functions 0, 1 on atom 0) keeps its orbitals; class 2 has functions 2, 3 on the shared atom 1.
  const double f22 = F[2 * 3 / 2 + 2], f32 = F[3 * 4 / 2 + 2], f33 = F[3 * 4 / 2 + 3];
  const double* c2 = C.data() + 6 * 2;
  const double* c3 = C.data() + 6 * 3;
  auto h = [&](const double* x, const double* y) {
    return x[2] * (f22 * y[2] + f32 * y[3]) + x[3] * (f32 * y[2] + f33 * y[3]);
  };
  EXPECT_NEAR(h(c2, c3), 0.0, 1e-13);
  EXPECT_NEAR(c2[2] * c2[2] + c2[3] * c2[3], 1.0, 1e-13);
  EXPECT_NEAR(c3[2] * c3[2] + c3[3] * c3[3], 1.0, 1e-13);
}

}  // namespace
}  // namespace qv
