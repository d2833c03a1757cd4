// The solvers' stall test. References: geometric residual norms g_k = g_0
// q^k, whose fall over a window of w passes is q^w in closed form (the
// test stalls exactly where q^w > ratio), and the windows and ratios the
// solvers pass, each row beside the nearest wrong answer (a window one
// pass short or long, the ratio's other side).
#include "numlib/numerics/residual_stall.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<double> geometric(double g0, double q, int n) {
  std::vector<double> g(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) g[static_cast<std::size_t>(k)] = g0 * std::pow(q, k);
  return g;
}

TEST(ResidualStalls, GeometricNormsAgainstTheirFallOverTheWindow) {
  struct Case {
    double q;  // the fall per pass
    int n;     // norms there
    int64_t window;
    double ratio;
    bool stalls;  // q^window > ratio, or too few norms
  };
  const Case cases[] = {
      {1.5, 2, 1, 0.9, true},     // a rise: the ground state's "rose"
      {0.95, 2, 1, 0.9, true},    // creeping at 0.95 a pass
      {0.87, 2, 1, 0.9, false},   // the slowest pass that converges (N2+)
      {1.5, 1, 1, 0.9, false},    // one norm: nothing before it
      {0.6, 5, 4, 0.1, true},     // 0.6^4 = 0.13 over a ring of 4
      {0.5, 5, 4, 0.1, false},    // 0.5^4 = 0.0625
      {0.6, 4, 4, 0.1, false},    // the ring's window not yet passed
      {0.6, 12, 4, 0.1, true},    // the window ends at the newest norm
      {0.55, 9, 8, 0.3, false},   // 0.55^8 = 8.4e-3 over 2 x 4 slots
      {0.9, 9, 8, 0.3, true},     // 0.9^8 = 0.43
      {0.9, 8, 8, 0.3, false},
  };
  for (const Case& c : cases) {
    const std::vector<double> g = geometric(0.01, c.q, c.n);
    EXPECT_EQ(qv::residual_stalls(g.data(), c.n, c.window, c.ratio), c.stalls)
        << "q=" << c.q << " n=" << c.n << " window=" << c.window << " ratio=" << c.ratio;
  }
}

TEST(ResidualStalls, TheWindowCountsBackFromTheNewestNorm) {
  // A fast fall then a creep: over the last pass it creeps (0.95), over two
  // the fast pass is in the window (0.95 x 0.1), and a window of three
  // reaches past the first norm.
  const double g[] = {1.0, 0.1, 0.095};
  EXPECT_TRUE(qv::residual_stalls(g, 3, 1, 0.9));
  EXPECT_FALSE(qv::residual_stalls(g, 3, 2, 0.9));
  EXPECT_FALSE(qv::residual_stalls(g, 3, 3, 0.9));
  // Only the first n norms count: the newest is g[n - 1].
  EXPECT_FALSE(qv::residual_stalls(g, 2, 1, 0.9));
}

TEST(ResidualStalls, EqualFallAndNaNDoNotStall) {
  const double at[] = {1.0, 0.5};  // exactly the ratio: fell by 1/ratio
  EXPECT_FALSE(qv::residual_stalls(at, 2, 1, 0.5));
  EXPECT_TRUE(qv::residual_stalls(at, 2, 1, 0.4999));
  const double nan = std::nan("");
  const double newest[] = {1.0, nan}, oldest[] = {nan, 1.0};
  EXPECT_FALSE(qv::residual_stalls(newest, 2, 1, 0.9));
  EXPECT_FALSE(qv::residual_stalls(oldest, 2, 1, 0.9));
}

}  // namespace
