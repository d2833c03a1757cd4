// Three-centre sampling grids. References: the two-point Gauss-Legendre
// rule; the triangle variables of every point; the exact u-integral of the
// spheroidal volume element; the configuration integral of a test function,
// the same for every labelling of the atoms and on both grids.
#include "models/am/integrals/am_triangle_grids.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::test {
namespace {

class AmTriangleGrids : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{16} << 20, 0); }
};

double dist(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST_F(AmTriangleGrids, SpheroidalGrid) {
  const int nt = 6, ns = 5, nr = 4, n = nt * ns * nr;
  std::vector<double> P(9 * n), W(n), u(nt), wu(nt), s(ns), ws(ns), r(nr), wr(nr);
  grid3tsr(P.data(), W.data(), u.data(), wu.data(), s.data(), ws.data(), 25.0, r.data(), wr.data(), 3, nt, ns, nr);
  double wsum = 0;
  for (double w : wu) wsum += w;
  EXPECT_NEAR(wsum, 2.0, 1e-14);
  for (int i = 1; i < nt; ++i) EXPECT_LT(u[i - 1], u[i]);
  for (int k = 0; k < nr; ++k)
    for (int j = 0; j < ns; ++j) {
      double sum = 0;
      for (int i = 0; i < nt; ++i) {
        const int p = i + nt * (j + ns * k);
        const double *A = &P[9 * p], *B = A + 3, *C = A + 6;
        EXPECT_NEAR(dist(A, B), r[k], 1e-12 * r[k]);
        EXPECT_NEAR(dist(A, C) + dist(B, C), r[k] + 2 * s[j], 1e-12 * (r[k] + s[j]));
        EXPECT_NEAR((dist(B, C) - dist(A, C)) / r[k], u[i], 1e-10);
        sum += W[p];
      }
      const double a = r[k] / 2 + s[j];
      EXPECT_NEAR(sum, (2 * a * a - r[k] * r[k] / 6) * r[k] * r[k] * ws[j] * wr[k], 1e-12 * sum);
    }
  // The radial rule of power 3 and scale 25.
  const double x = 1.0 / (ns + 1);
  EXPECT_NEAR(s[0], -25 * std::log(1 - x * x * x), 1e-14);
  EXPECT_NEAR(ws[0], 25 * 3 * x * x / ((ns + 1) * (1 - x * x * x)), 1e-14);
}

TEST_F(AmTriangleGrids, TwoPointRuleAndOddCounts) {
  std::vector<double> P(9 * 2), W(2), u(2), wu(2), d(1), wd(1);
  grid3trr(P.data(), W.data(), u.data(), wu.data(), d.data(), wd.data(), 25.0, 5, 2, 1);
  EXPECT_NEAR(u[0], -1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(u[1], 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(wu[0], 1.0, 1e-15);
  EXPECT_NEAR(wu[1], 1.0, 1e-15);
  EXPECT_NEAR(dist(&P[0], &P[3]), d[0], 1e-14);
  EXPECT_NEAR(dist(&P[0], &P[6]), d[0], 1e-14);
  QV_EXPECT_STOP(grid3trr(P.data(), W.data(), u.data(), wu.data(), d.data(), wd.data(), 25.0, 5, 3, 1),
                 "three-centre grid: 3 angular points; an even number from 2 to 60 is needed\n");
}

// The configuration integral does not depend on the labels of the atoms
// nor on the coordinates: six sums of one value.
TEST_F(AmTriangleGrids, ConfigurationIntegralOfTheTestFunction) {
  testing::internal::CaptureStdout();
  grid3test(12, 40, 40);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> sums;
  for (size_t at = out.find("\ns="); at != std::string::npos; at = out.find("\ns=", at + 1))
    sums.push_back(std::stod(out.substr(at + 3, 15)));
  ASSERT_EQ(sums.size(), 6u) << out;
  EXPECT_EQ(out.rfind("Nt=12 Nr=40\n", 0), 0u);
  EXPECT_NE(out.find("Nt=12 Ns=40 Nr=40\n"), std::string::npos);
  // The spheroidal grid follows the triangle's shape: its three sums agree
  // closely; the grid in two distances, coarser for this function, within
  // its quadrature error.
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(sums[k], sums[3], 1e-8 * sums[3]) << out;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sums[k], sums[3], 3e-3 * sums[3]) << out;
}

}  // namespace
}  // namespace qv::test
