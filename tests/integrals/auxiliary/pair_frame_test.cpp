// Frame along a vector. References: frames of the coordinate axes by hand;
// A r = (0, 0, |r|), A A^T = 1, det A = 1; homogeneity of degree 0
// (sum_c r_c dA/dr_c = 0, sum_c r_c d2A/dr_c dr_j = -dA/dr_j); central
// differences of the value and first-derivative blocks; the printed self-check.
#include "integrals/auxiliary/pair_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::Axyz2c;

using qv_test::kNaN;

// Block number of a second derivative. Block 0 is the value, 1 to 3 are the first derivatives, and
// 4 to 9 the lower triangle stored row by row. Both orders of a pair give the same block: (2, 1)
// and (1, 2) give 4 + 3 + 1 = 8.
int second(int j, int l) { return j >= l ? 4 + j * (j + 1) / 2 + l : 4 + l * (l + 1) / 2 + j; }

// A vector and its expected frame, stored row by row; the last row is the unit vector along r.
struct AxisCase {
  double r[3];
  double rows[9];
};

TEST(Axyz2c, FramesOfTheAxes) {
  const AxisCase cases[] = {
      {{0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
      {{0, 0, -2}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {{1, 0, 0}, {0, -1, 0, 0, 0, -1, 1, 0, 0}},
      {{0, 1, 0}, {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
  };
  for (const AxisCase& c : cases) {
    double A[9];
    Axyz2c(A, c.r, 0);
    // Adding 0.0 turns a negative zero into a positive one. This affects how a mismatch prints,
    // not the comparison, which treats both zeros as equal.
    for (int e = 0; e < 9; ++e) EXPECT_EQ(A[e] + 0.0, c.rows[e]) << c.r[0] << c.r[1] << c.r[2] << " e=" << e;
  }
}

// Size is judged by magnitude: for (3, 1, -1) the components y and z tie and the first, k = 1, is
// taken, where a signed comparison would take z.
TEST(Axyz2c, TiesPickTheFirstSmallestAxis) {
  // The axis k is the one where e1 has its exact zero.
  const struct {
    double r[3];
    int k;
  } cases[] = {{{1, -1, 1}, 0}, {{3, 1, -1}, 1}, {{1, -1, 0.5}, 2}, {{0.2, 0.5, 0.7}, 0}, {{0.5, 0.2, 0.7}, 1}};
  for (const auto& c : cases) {
    double A[9];
    Axyz2c(A, c.r, 0);
    EXPECT_EQ(A[3 + c.k], 0.0) << c.k;
    for (int i = 0; i < 3; ++i)
      if (i != c.k) {
        EXPECT_NE(A[3 + i], 0.0);
      }
  }
}

TEST(Axyz2c, ProperRotationOntoZ) {
  std::mt19937 g(17);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 20; ++trial) {
    double r[3] = {u(g), u(g), u(g)};
    const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    double A[9], As[9], An[9];
    Axyz2c(A, r, 0);
    for (int i = 0; i < 3; ++i) {
      // Component i of A r. The first two rows are perpendicular to r, and the third gives its
      // length.
      const double ar = A[3 * i] * r[0] + A[3 * i + 1] * r[1] + A[3 * i + 2] * r[2];
      EXPECT_NEAR(ar, i == 2 ? len : 0.0, 1e-14);
      for (int j = 0; j < 3; ++j) {
        const double d = A[3 * i] * A[3 * j] + A[3 * i + 1] * A[3 * j + 1] + A[3 * i + 2] * A[3 * j + 2];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
      }
    }
    // Orthonormal rows alone would also admit a reflection; a determinant of +1 rules that out.
    const double det = A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) +
                       A[2] * (A[3] * A[7] - A[4] * A[6]);
    EXPECT_NEAR(det, 1.0, 1e-15);
    // The frame depends on the direction of r but not its length, so scaling by 2.5 changes
    // nothing. Reversing r negates the last two rows and keeps the first, which leaves the
    // determinant at +1.
    double s[3] = {2.5 * r[0], 2.5 * r[1], 2.5 * r[2]}, n[3] = {-r[0], -r[1], -r[2]};
    Axyz2c(As, s, 0);
    Axyz2c(An, n, 0);
    for (int e = 0; e < 9; ++e) {
      EXPECT_NEAR(As[e], A[e], 1e-15);
      EXPECT_NEAR(An[e], e < 3 ? A[e] : -A[e], 1e-15);
    }
  }
}

// Points away from the switching surfaces.
const double kPoints[][3] = {{0.3, -0.8, 0.5}, {0.9, 0.1, -0.4}, {-0.2, 0.6, 0.75}, {0.05, -0.3, -0.95}};

TEST(Axyz2c, HomogeneityOfDegreeZero) {
  for (const auto& p : kPoints) {
    double A[90];
    Axyz2c(A, p, 2);
    for (int e = 0; e < 9; ++e) {
      double radial = 0;
      for (int c = 0; c < 3; ++c) radial += p[c] * A[9 * (1 + c) + e];
      EXPECT_NEAR(radial, 0.0, 1e-14);
      for (int j = 0; j < 3; ++j) {
        // Differentiating the first identity in r_j adds dA/dr_j from the explicit factor r_c,
        // which accounts for the minus sign on the right.
        double s = 0;
        for (int c = 0; c < 3; ++c) s += p[c] * A[9 * second(c, j) + e];
        EXPECT_NEAR(s, -A[9 * (1 + j) + e], 1e-13);
      }
    }
  }
}

TEST(Axyz2c, DerivativesMatchCentralDifferences) {
  const double h = 1e-6;
  for (const auto& p : kPoints) {
    double A[90];
    Axyz2c(A, p, 2);
    for (int c = 0; c < 3; ++c) {
      double rp[3] = {p[0], p[1], p[2]}, rm[3] = {p[0], p[1], p[2]};
      // Both shifted points must select the same axis as p, otherwise the difference would compare
      // two unrelated frames; the points chosen above are far enough from the switches for this
      // step.
      rp[c] += h, rm[c] -= h;
      // Four blocks of nine entries, the value and three first derivatives, which is what nd = 1
      // writes. Second derivatives are checked as differences of the first-derivative blocks, so
      // no second difference with its larger rounding is needed.
      double P[36], N[36];
      Axyz2c(P, rp, 1);
      Axyz2c(N, rm, 1);
      for (int e = 0; e < 9; ++e) {
        EXPECT_NEAR(A[9 * (1 + c) + e], (P[e] - N[e]) / (2 * h), 1e-9);
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(A[9 * second(c, j) + e], (P[9 * (1 + j) + e] - N[9 * (1 + j) + e]) / (2 * h), 1e-9)
              << "c=" << c << " j=" << j << " e=" << e;
      }
    }
  }
}

TEST(Axyz2c, WritesExactlyItsBlocks) {
  const double r[3] = {0.3, -0.8, 0.5};
  for (int nd : {-1, 0, 1, 2, 5}) {
    // Values of nd outside 0 to 2 act as the nearest limit: -1 writes the value block alone and 5
    // writes the same 90 entries as 2.
    const int n = nd <= 0 ? 9 : (nd == 1 ? 36 : 90);
    std::vector<double> A(100, kNaN);
    Axyz2c(A.data(), r, nd);
    // The NaN fill checks both sides at once: an entry inside the range that was skipped stays
    // NaN, and a write past the range removes one. The last ten entries lie beyond the largest
    // output.
    for (int e = 0; e < 100; ++e) EXPECT_EQ(std::isnan(A[e]), e >= n) << nd << " " << e;
  }
}

TEST(Axyz2c, SelfCheckPrintsSmallDifferences) {
  double r[3] = {0.3, -0.8, 0.5};
  const double saved[3] = {r[0], r[1], r[2]};
  testing::internal::CaptureStdout();
  qv::test_Axyz2c(r);
  const std::string out = testing::internal::GetCapturedStdout();
  // The self-check takes a modifiable r, so the test requires the components back bit for bit, not
  // merely close.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r[i], saved[i]);
  // The max lines in order: A<i>, then A<j><i> for j = x, y, z.
  std::istringstream in(out);
  std::string line;
  std::vector<std::string> heads;
  int diffs = 0;
  while (std::getline(in, line)) {
    if (line == "diff:") ++diffs;
    const size_t at = line.find(": max=");
    if (at == std::string::npos) continue;
    heads.push_back(line.substr(0, at));
    // The marker is six characters long, so the number starts at at + 6. Its field of 12
    // characters with 9 decimals keeps a fixed width for the small values expected here.
    const double v = std::stod(line.substr(at + 6));
    EXPECT_LT(v, 1e-6) << line;
    EXPECT_EQ(line.size(), at + 6 + 12) << line;  // %12.9lf
  }
  const std::vector<std::string> want = {"Ax", "Axx", "Ayx", "Azx", "Ay", "Axy", "Ayy", "Azy",
                                         "Az", "Axz", "Ayz", "Azz"};
  EXPECT_EQ(heads, want);
  EXPECT_EQ(diffs, 12);
}

TEST(Axyz2cDeathTest, ZeroVectorStops) {
  // A zero vector has no direction to build a frame from, so the call must stop with this message
  // instead of returning a frame.
  const double r[3] = {0, 0, 0};
  double A[9];
  QV_EXPECT_STOP(Axyz2c(A, r, 0), "Axyz2c: zero vector");
}

}  // namespace
