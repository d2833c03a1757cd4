// Numeric orbitals: the knot counts of the geometric grids (worked by hand),
// the interpolated values at a knot radius equal to the table, nothing from
// an atom at or beyond its last knot, and Becke's cell weights (one atom 1,
// the midpoint of two equal atoms 1/2, the weights of a point summing to 1).
#include "properties/analysis/numeric_orbitals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

TEST(NumericOrbitals, KnotsAndValues) {
  const std::vector<int32_t> z{1, 6, 92};
  std::vector<RadialGrid> g(3);
  std::vector<double> r(81 + 100 + 129);
  const int total = numset(g.data(), r.data(), z.data(), 3, 1, 3, 0.001, 20.0, 1.1);
  EXPECT_EQ(g[0].k, 80);
  EXPECT_EQ(g[1].k, 99);
  EXPECT_EQ(g[2].k, 128);
  EXPECT_EQ(total, 16 * (81 + 100 + 129));
  EXPECT_DOUBLE_EQ(g[0].r[0], 0.0);
  EXPECT_NEAR(g[0].r[80], 20.0, 1e-12);
  EXPECT_LE(g[0].r[1], 0.001);
  // One atom, one orbital: component 0 (s) holds 2 + j at knot j.
  std::vector<double> table(g[0].entries, 0.0);
  for (int j = 0; j <= 80; ++j) table[16 * j] = 2.0 + j;
  const double origin[3] = {0.0, 0.0, 0.0};
  for (int j : {3, 40, 77}) {
    const double P[3] = {0.0, g[0].r[j], 0.0};
    double v = 0.0;
    numfval(g.data(), origin, P, table.data(), &v, 1, 1);
    EXPECT_NEAR(v, 2.0 + j, 1e-9) << "knot " << j;
  }
  const double far[3] = {0.0, 0.0, 20.0};
  double v = 7.0;
  numfval(g.data(), origin, far, table.data(), &v, 1, 1);
  EXPECT_EQ(v, 0.0);
}

TEST(NumericOrbitals, CellWeights) {
  const double one[3] = {0.0, 0.0, 0.0}, two[6] = {0.0, 0.0, -1.0, 0.0, 0.0, 1.0};
  const double P[3] = {0.3, 0.2, 0.7}, mid[3] = {0.4, -0.3, 0.0};
  EXPECT_DOUBLE_EQ(wcell(one, P, 0, 1), 1.0);
  EXPECT_NEAR(wcell(two, mid, 0, 2), 0.5, 1e-15);
  EXPECT_NEAR(wcell(two, P, 0, 2) + wcell(two, P, 1, 2), 1.0, 1e-15);
  EXPECT_LT(wcell(two, P, 0, 2), 0.5);  // P is nearer atom 1
}

}  // namespace
}  // namespace qv
