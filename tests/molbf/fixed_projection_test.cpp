// The plane rotations of the fixed-function check: a random overlap block
// turned lower triangular with a non-negative diagonal by an orthogonal
// T with A T the result; a row of zeros leaves its rotations out.
#include "molbf/fixed_projection.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"

namespace qv {
namespace {

using namespace qv_test;

void check(const std::vector<double>& A0, int n, int m, bool zero_row1) {
  std::vector<double> A(A0), T(static_cast<size_t>(m) * m);
  testing::internal::CaptureStdout();
  mbf_rot1(A.data(), T.data(), n, m);
  testing::internal::GetCapturedStdout();
  for (double x : A) ASSERT_TRUE(std::isfinite(x));
  for (int i = 0; i < n; ++i) {
    if (zero_row1 && i == 1) continue;
    EXPECT_GE(A[i + n * i], 0.0) << i;
    for (int j = i + 1; j < m; ++j) EXPECT_NEAR(A[i + n * j], 0.0, 1e-14) << i << " " << j;
  }
  // T orthogonal, A0 T = A.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      double s = 0.0;
      for (int k = 0; k < m; ++k) s += T[k + m * i] * T[k + m * j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
    }
  const Matrix AT = mul(A0, T, n, m, m);
  for (size_t i = 0; i < A.size(); ++i) EXPECT_NEAR(AT[i], A[i], 1e-14);
}

TEST(FixedProjection, RotationsMakeTheOverlapsLowerTriangular) {
  std::mt19937 g(54124);
  check(random_matrix(3, 5, g), 3, 5, false);
  // Row 1 all zero: nothing to turn for it, and no NaN.
  std::vector<double> A = random_matrix(3, 5, g);
  for (int j = 0; j < 5; ++j) A[1 + 3 * j] = 0.0;
  check(A, 3, 5, true);
}

}  // namespace
}  // namespace qv
