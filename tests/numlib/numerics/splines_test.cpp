// Splines, random vectors and maxima. References: natural cubic splines known
// in closed form (a line plus truncated cubes whose coefficients make the
// second derivative vanish at both ends), sin on [0, pi] whose second
// derivative vanishes at the ends (fourth-order convergence), the frand48
// stream redrawn here, and plain loops for the maxima and block norms.
#include "numlib/numerics/splines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv_test::kNaN;

// The spline tests let cspline fill m from the knots x and values y, then hand the same x, y and m
// to fspline for values and gspline for slopes. n counts intervals, so these arrays hold n + 1
// elements. The remaining tests need no set-up: those on random vectors seed frand48 with a
// nonzero argument and reseed it to replay the same stream, and those on maxima, clamps and block
// norms compare with hand-worked numbers or plain loops.
class Spline : public ::testing::Test {
 protected:
  // Runs before each test of this fixture, so no spline test relies on the memm call of an earlier
  // one.
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

// S(t) = a + b t + sum c_k (t - xi_k)_+^3 with sum c_k = sum c_k xi_k = 0:
// linear below xi_min and above xi_max, so a natural spline on any knots that
// include the xi_k and lie around them.
struct TruncatedCubes {
  // c and xi run in parallel, and the xi need no order because each term is switched on by itself.
  // The two sum conditions are up to whoever fills in the values; nothing here checks them.
  double a, b;
  std::vector<double> c, xi;
  double value(double t) const {
    double s = a + b * t;
    for (size_t k = 0; k < c.size(); ++k)
      if (t > xi[k]) s += c[k] * std::pow(t - xi[k], 3);
    return s;
  }
  double slope(double t) const {
    double s = b;
    for (size_t k = 0; k < c.size(); ++k)
      if (t > xi[k]) s += 3.0 * c[k] * std::pow(t - xi[k], 2);
    return s;
  }
  // The second derivative of c u^3 is 6 c u, so a sixth of it is c u. This is the scale in which
  // cspline stores its m.
  double sixth_curvature(double t) const {  // S''/6
    double s = 0.0;
    for (size_t k = 0; k < c.size(); ++k)
      if (t > xi[k]) s += c[k] * (t - xi[k]);
    return s;
  }
};

TEST_F(Spline, ReproducesNaturalSplinesInClosedForm) {
  const std::vector<double> x = {0.0, 0.7, 1.5, 2.0, 3.1, 4.0};
  const int n = 5;
  // xi = (0.7, 1.5, 3.1): c = (xi3 - xi2, xi1 - xi3, xi2 - xi1) makes both sums vanish.
  const TruncatedCubes cases[] = {
      {0.3, -1.2, {1.6, -2.4, 0.8}, {0.7, 1.5, 3.1}},
      {-2.0, 0.5, {1.1, -2.4, 1.3}, {0.7, 2.0, 3.1}},
  };
  // The second case meets both conditions too: 1.1 - 2.4 + 1.3 = 0 and 0.77 - 4.8 + 4.03 = 0.
  for (const TruncatedCubes& S : cases) {
    // m has one element more than needed; its -7 must survive, which shows that cspline stops at
    // m[n].
    std::vector<double> y(n + 1), m(n + 2, -7.0);
    for (int i = 0; i <= n; ++i) y[i] = S.value(x[i]);
    qv::cspline(x.data(), y.data(), m.data(), n);
    for (int i = 0; i <= n; ++i) EXPECT_NEAR(m[i], S.sixth_curvature(x[i]), 1e-14) << "knot " << i;
    EXPECT_EQ(m[0], 0.0);
    EXPECT_EQ(m[n], 0.0);
    EXPECT_EQ(m[n + 1], -7.0);
    // The step is a power of two, so t is exact and hits knots such as 1.5 and 2.0 themselves. The
    // range goes 1.5 beyond the knots on either side.
    for (double t = -1.5; t <= 5.5; t += 0.0625) {
      EXPECT_NEAR(qv::fspline(x.data(), y.data(), m.data(), n, t), S.value(t), 1e-13) << "t = " << t;
      // Outside the knots gspline keeps the slope of the nearer end, so t = 5.5 is compared with
      // the slope at 4.0.
      const double tc = std::min(std::max(t, x[0]), x[n]);
      EXPECT_NEAR(qv::gspline(x.data(), y.data(), m.data(), n, t), S.slope(tc), 1e-13) << "t = " << t;
    }
  }
}

TEST_F(Spline, InterpolatesItsKnots) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.1, 1.0), w(-2.0, 2.0);
  for (int n : {1, 2, 3, 10}) {
    std::vector<double> x(n + 1), y(n + 1), m(n + 1);
    x[0] = -1.0;
    // Steps of at least 0.1 keep the knots strictly increasing.
    for (int i = 1; i <= n; ++i) x[i] = x[i - 1] + u(gen);
    for (auto& v : y) v = w(gen);
    qv::cspline(x.data(), y.data(), m.data(), n);
    for (int k = 0; k <= n; ++k) EXPECT_NEAR(qv::fspline(x.data(), y.data(), m.data(), n, x[k]), y[k], 1e-15 * 4);
    // The slope is continuous across interior knots.
    for (int k = 1; k < n; ++k) {
      // Far smaller than the least knot distance of 0.1, so the two probes fall into the intervals
      // next to knot k. A smaller h would raise the rounding error of the quotients, a larger one
      // their truncation error.
      const double h = 1e-7;
      const double left = (y[k] - qv::fspline(x.data(), y.data(), m.data(), n, x[k] - h)) / h;
      const double right = (qv::fspline(x.data(), y.data(), m.data(), n, x[k] + h) - y[k]) / h;
      EXPECT_NEAR(left, right, 1e-5);
    }
  }
}

TEST_F(Spline, OneIntervalIsLinear) {
  const double x[] = {1.0, 3.0}, y[] = {2.0, -2.0};
  // The nonzero start shows that cspline writes both zeros itself, though with one interval there
  // is no interior knot to solve for.
  double m[2] = {5.0, 5.0};
  qv::cspline(x, y, m, 1);
  EXPECT_EQ(m[0], 0.0);
  EXPECT_EQ(m[1], 0.0);
  // The points 0 and 4 lie outside the interval. The slope is (-2 - 2) / (3 - 1) = -2, so the line
  // goes on to -4 at t = 4.
  for (double t : {0.0, 1.0, 1.5, 2.0, 3.0, 4.0}) {
    EXPECT_NEAR(qv::fspline(x, y, m, 1, t), 2.0 - 2.0 * (t - 1.0), 1e-15);
    EXPECT_NEAR(qv::gspline(x, y, m, 1, t), -2.0, 1e-15);
  }
}

TEST_F(Spline, StraightLineEverywhere) {
  const std::vector<double> x = {-2.0, -1.25, 0.0, 0.5, 2.0, 2.25, 4.0};
  const int n = 6;
  std::vector<double> y(n + 1), m(n + 1);
  for (int i = 0; i <= n; ++i) y[i] = 0.75 - 1.5 * x[i];
  qv::cspline(x.data(), y.data(), m.data(), n);
  for (int i = 0; i <= n; ++i) EXPECT_NEAR(m[i], 0.0, 1e-15);
  for (double t = -5.0; t <= 7.0; t += 0.3) {
    EXPECT_NEAR(qv::fspline(x.data(), y.data(), m.data(), n, t), 0.75 - 1.5 * t, 1e-14);
    EXPECT_NEAR(qv::gspline(x.data(), y.data(), m.data(), n, t), -1.5, 1e-14);
  }
}

TEST_F(Spline, SineConvergesAtFourthOrder) {
  // sin'' vanishes at 0 and pi, so the natural end conditions are exact and
  // the error is O(h^4) in value, O(h^3) in slope.
  for (int n : {16, 32}) {
    std::vector<double> x(n + 1), y(n + 1), m(n + 1);
    for (int i = 0; i <= n; ++i) {
      x[i] = std::numbers::pi * i / n;
      y[i] = std::sin(x[i]);
    }
    qv::cspline(x.data(), y.data(), m.data(), n);
    const double h = std::numbers::pi / n;
    double ev = 0.0, eg = 0.0;
    // 997 is prime, so apart from the two ends no sample falls on a knot, where the value error
    // would vanish.
    for (int k = 0; k <= 997; ++k) {
      const double t = std::numbers::pi * k / 997.0;
      ev = std::max(ev, std::fabs(qv::fspline(x.data(), y.data(), m.data(), n, t) - std::sin(t)));
      eg = std::max(eg, std::fabs(qv::gspline(x.data(), y.data(), m.data(), n, t) - std::cos(t)));
    }
    // 5/384 is about 0.013, so 0.02 leaves some room. For n = 16 the bound is near 3e-5, and
    // doubling n makes it 16 times smaller; a method of lower order would soon exceed it.
    EXPECT_LT(ev, 0.02 * std::pow(h, 4)) << "n = " << n;  // (5/384) h^4 max|f''''|
    EXPECT_LT(eg, 0.1 * std::pow(h, 3)) << "n = " << n;
    // The second derivative of sin is -sin, hence -y / 6 in the scale of m.
    for (int i = 0; i <= n; ++i) EXPECT_NEAR(m[i], -y[i] / 6.0, 0.02 * h * h);
  }
}

TEST_F(Spline, OutsideTheRangeFollowsTheEndSlopes) {
  const double x[] = {0.0, 1.0, 2.5, 3.0}, y[] = {1.0, -1.0, 2.0, 0.5};
  double m[4];
  qv::cspline(x, y, m, 3);
  // The end slopes come from gspline itself, so the loop only shows that fspline and gspline agree
  // outside; the one-sided differences further down tie the slopes to the curve inside.
  const double s0 = qv::gspline(x, y, m, 3, x[0]);
  const double s3 = qv::gspline(x, y, m, 3, x[3]);
  for (double d : {0.1, 1.0, 10.0}) {
    EXPECT_NEAR(qv::fspline(x, y, m, 3, x[0] - d), y[0] - d * s0, 1e-13);
    EXPECT_NEAR(qv::fspline(x, y, m, 3, x[3] + d), y[3] + d * s3, 1e-13);
    EXPECT_EQ(qv::gspline(x, y, m, 3, x[3] + d), s3);
    EXPECT_EQ(qv::gspline(x, y, m, 3, x[0] - d), s0);
  }
  // One-sided differences at the ends agree with the end slopes.
  const double h = 1e-6;
  EXPECT_NEAR((qv::fspline(x, y, m, 3, x[0] + h) - y[0]) / h, s0, 1e-5);
  EXPECT_NEAR((y[3] - qv::fspline(x, y, m, 3, x[3] - h)) / h, s3, 1e-5);
}

// ---- Random vectors -------------------------------------------------------

TEST(RandomVectors, VrandDrawsFromFrand48) {
  for (int n : {-1, 0, 1, 5}) {
    // Both vectors are longer than any n used and are compared whole, so a write past n, or any
    // write for n = -1 or 0, would show against the 9.0.
    std::vector<double> v(6, 9.0), r(6, 9.0);
    qv::frand48(4321);
    qv::vrand(v.data(), n);
    qv::frand48(4321);
    for (int i = 0; i < n; ++i) r[i] = 2.0 * qv::frand48(0) - 1.0;
    EXPECT_EQ(v, r);
  }
}

TEST(RandomVectors, RnrandRejectsPointsOutsideTheBall) {
  for (int n : {1, 2, 3, 8}) {
    qv::frand48(99);
    std::vector<double> v(n + 1, 9.0);
    qv::rnrand(v.data(), n);
    // The next number of the stream marks how far rnrand advanced it; the redraw below has to
    // arrive at the same one.
    const double after = qv::frand48(0);
    // Redraw: cube points until 0 < |r|^2 <= 1.
    qv::frand48(99);
    std::vector<double> r(n);
    double s;
    // All n components are drawn before the point is judged, and a rejected point is replaced as a
    // whole. For n = 8 the ball fills about 1.6 percent of the cube, so some 60 rounds are usual.
    do {
      s = 0.0;
      for (int i = 0; i < n; ++i) {
        r[i] = 2.0 * qv::frand48(0) - 1.0;
        s += r[i] * r[i];
      }
    } while (s <= 0.0 || s > 1.0);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + n), r) << "n = " << n;
    EXPECT_EQ(v[n], 9.0);
    EXPECT_EQ(qv::frand48(0), after);  // the same number of draws
  }
}

TEST(RandomVectors, RnrandInHighDimensionsIsUniformInTheBall) {
  // In n dimensions |v|^n of a uniform point in the ball is uniform on [0, 1]
  // and every component has mean 0.
  const int n = 40, draws = 4000;
  qv::frand48(7);
  std::vector<double> v(n);
  double mean_rn = 0.0, mean_c0 = 0.0;
  for (int d = 0; d < draws; ++d) {
    qv::rnrand(v.data(), n);
    double s = 0.0;
    for (double c : v) s += c * c;
    ASSERT_GT(s, 0.0);
    ASSERT_LE(s, 1.0);
    mean_rn += std::pow(std::sqrt(s), n) / draws;
    mean_c0 += v[0] / draws;
  }
  EXPECT_NEAR(mean_rn, 0.5, 0.03);  // sd of the mean 0.0046
  EXPECT_NEAR(mean_c0, 0.0, 0.02);  // sd of the mean 0.15 / sqrt(4000)
  double nothing = 5.0;
  qv::rnrand(&nothing, 0);  // an empty vector returns at once
  EXPECT_EQ(nothing, 5.0);
}

TEST(RandomVectors, VminabsrandRedrawsLargeValues) {
  std::vector<double> v = {0.5, -3.0, 2.0, -0.1, 4.0};
  qv::frand48(55);
  qv::vminabsrand(v.data(), 5, 0.25, 1.0);
  qv::frand48(55);
  // One draw for each element above 1 in absolute value, in order: -3, 2 and 4. Each gets a new
  // size between 0.25 and 1 and keeps its sign. -0.1 stays although it is below 0.25, as the lower
  // limit applies to redrawn elements only.
  const double r1 = qv::frand48(0), r2 = qv::frand48(0), r3 = qv::frand48(0);
  EXPECT_EQ(v, (std::vector<double>{0.5, -(0.25 + 0.75 * r1), 0.25 + 0.75 * r2, -0.1, 0.25 + 0.75 * r3}));
}

// ---- Maxima, clamps, block norms --------------------------------------------

TEST(Maxima, GivenCases) {
  const double v[] = {-3.0, 2.0};
  EXPECT_EQ(qv::absmax(v, 2), 3.0);
  EXPECT_EQ(qv::absmax(v, 0), 0.0);
  EXPECT_EQ(qv::absmax(nullptr, -1), 0.0);
  // Three complex numbers as pairs, with absolute values 5, sqrt(2) and 4.5; the length passed to
  // cabsmax counts pairs, not doubles.
  const double z[] = {3.0, -4.0, 1.0, 1.0, -0.0, 4.5};
  EXPECT_EQ(qv::cabsmax(z, 3), 5.0);
  EXPECT_EQ(qv::cabsmax(z, 0), 0.0);
  // Full 3 x 3 column by column; the diagonal (9 here) is left out.
  const double A[] = {9.0, -2.0, 1.0, 0.5, 9.0, -7.0, 3.0, 0.0, 9.0};
  EXPECT_EQ(qv::absmax1n(A, 3), 7.0);
  EXPECT_EQ(qv::absmax1n(A, 1), 0.0);
  EXPECT_EQ(qv::absmax1n(A, 0), 0.0);
}

TEST(Maxima, NaNIsNeverHidden) {
  // The NaN stands before a larger number because comparisons with NaN are false: a plain maximum
  // could drop it and return 2. The block lengths 1 and 3 cover both the elementwise and the
  // segment form of rnmax.
  const double v[] = {1.0, kNaN, 2.0};
  EXPECT_TRUE(std::isnan(qv::absmax(v, 3)));
  EXPECT_TRUE(std::isnan(qv::rnmax(v, 3, 1)));
  EXPECT_TRUE(std::isnan(qv::rnmax(v, 3, 3)));
  const double z[] = {1.0, 0.0, kNaN, 0.0};
  EXPECT_TRUE(std::isnan(qv::cabsmax(z, 2)));
  const double A[] = {1.0, kNaN, 0.0, 1.0};
  EXPECT_TRUE(std::isnan(qv::absmax1n(A, 2)));
}

TEST(Maxima, AgainstLoops) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int n : {1, 2, 3, 7, 16}) {
    // Large enough for each use: n * n elements as a matrix and 2 * n as complex pairs.
    std::vector<double> v(2 * n * n);
    for (auto& x : v) x = u(gen);
    double a = 0.0, an = 0.0, ac = 0.0;
    for (int i = 0; i < n; ++i) a = std::max(a, std::fabs(v[i]));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        if (i != j) an = std::max(an, std::fabs(v[i + n * j]));
    for (int k = 0; k < n; ++k) ac = std::max(ac, std::sqrt(v[2 * k] * v[2 * k] + v[2 * k + 1] * v[2 * k + 1]));
    EXPECT_EQ(qv::absmax(v.data(), n), a);
    EXPECT_EQ(qv::absmax1n(v.data(), n), an);
    EXPECT_NEAR(qv::cabsmax(v.data(), n), ac, 1e-15 * ac);
    for (int64_t m : {-1, 0, 1, 2, 3, 5}) {
      const int64_t len = n * n;
      double r = 0.0;
      if (m <= 1) {
        for (int64_t i = 0; i < len; ++i) r = std::max(r, std::fabs(v[i]));
      } else {
        // Only whole segments count: with len = 9 and m = 2 the last element is left out. If m
        // exceeds len, the loop does not run and r stays 0, which makes the tolerance 0 as well.
        for (int64_t k = 0; (k + 1) * m <= len; ++k) {
          double s = 0.0;
          for (int64_t i = 0; i < m; ++i) s += v[k * m + i] * v[k * m + i];
          r = std::max(r, std::sqrt(s));
        }
      }
      EXPECT_NEAR(qv::rnmax(v.data(), len, m), r, 1e-15 * r) << "n = " << n << " m = " << m;
    }
  }
}

TEST(Maxima, RnmaxIgnoresTheIncompleteSegment) {
  const double v[] = {1.0, 0.0, 0.0, 0.0, 2.0, 0.0, 100.0};
  // The segments are (1, 0, 0) and (0, 2, 0); the 100 is left over and must not count. With m = 7
  // it belongs to the one full segment, 1 + 4 + 10000 = 10005.
  EXPECT_EQ(qv::rnmax(v, 7, 3), 2.0);
  EXPECT_EQ(qv::rnmax(v, 2, 3), 0.0);
  EXPECT_EQ(qv::rnmax(v, 7, 1), 100.0);
  EXPECT_EQ(qv::rnmax(v, 7, 7), std::sqrt(10005.0));
}

TEST(Clamps, GivenCases) {
  struct Case {
    void (*f)(double*, int, double);
    double x;
    std::vector<double> in, out;
  };
  // vmaxabs raises small elements to +x and drops their sign (-0.1 becomes 0.5), vminabs cuts
  // large ones and keeps it, vmax compares signed values, and zerabs clears only what is strictly
  // below the limit, so 1e-3 stays.
  const Case cases[] = {
      {qv::vmaxabs, 0.5, {-0.1, 0.2, -2.0, 0.5, 0.0}, {0.5, 0.5, -2.0, 0.5, 0.5}},
      {qv::vminabs, 0.5, {-2.0, 0.2, 3.0, -0.5, -0.0}, {-0.5, 0.2, 0.5, -0.5, -0.0}},
      {qv::vmax, -1.0, {-2.0, 0.2, -1.0, -7.0, 3.0}, {-1.0, 0.2, -1.0, -1.0, 3.0}},
      {qv::zerabs, 1e-3, {1e-4, -2e-4, 1e-3, -5.0, 0.0}, {0.0, 0.0, 1e-3, -5.0, 0.0}},
  };
  for (const Case& c : cases) {
    auto v = c.in;
    c.f(v.data(), 4, c.x);  // the last element lies beyond n
    std::vector<double> expect(c.out.begin(), c.out.begin() + 4);
    // The fifth element must be the input unchanged, so the fifth entry of out is never compared.
    expect.push_back(c.in[4]);
    EXPECT_EQ(v, expect);
    v = c.in;
    c.f(v.data(), 0, c.x);
    EXPECT_EQ(v, c.in);
  }
  std::vector<double> s = {-0.0, -0.2};
  qv::vminabs(s.data(), 2, 0.1);
  // -0.0 == 0.0 holds, so only signbit can show that the sign of zero was kept.
  EXPECT_TRUE(std::signbit(s[0]) && s[1] == -0.1);
}

TEST(BlockNorms, Amaxm) {
  const double v[] = {3.0, 4.0, 1.0, 1.0, 1.0, 6.0};
  const int32_t off[] = {0, 2, 5, 6};
  // Blocks: (3, 4) -> sqrt(25/2), (1, 1, 1) -> 1, (6) -> 6.
  EXPECT_DOUBLE_EQ(qv::amaxm(v, off, 3), 6.0);
  EXPECT_DOUBLE_EQ(qv::amaxm(v, off, 2), std::sqrt(12.5));
  EXPECT_EQ(qv::amaxm(v, off, 0), 0.0);
  // The middle block is empty; it must add nothing, rather than a 0 / 0 from dividing by its
  // length.
  const int32_t with_empty[] = {0, 2, 2, 5};
  EXPECT_DOUBLE_EQ(qv::amaxm(v, with_empty, 3), std::sqrt(12.5));
}

TEST(BlockNorms, AmaxmmAgainstFullMatrix) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int32_t off[] = {0, 1, 4, 6, 9};
  const int N = 9, nb = 4;
  std::vector<double> A(N * (N + 1) / 2);
  for (auto& x : A) x = u(gen);
  auto at = [&](int i, int j) { return i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i]; };
  for (int upto = 0; upto <= nb; ++upto) {
    double best = 0.0;
    for (int I = 0; I < upto; ++I)
      for (int J = 0; J <= I; ++J) {
        double s = 0.0;
        for (int i = off[I]; i < off[I + 1]; ++i)
          for (int j = off[J]; j < off[J + 1]; ++j)
            if (j <= i) s += at(i, j) * at(i, j);
        // The sum is divided by the shorter side: block 2 with 2 rows against block 1 with 3
        // columns has six squares divided by 2. In a diagonal block only the stored half is
        // summed, so 3 by 3 also gives six squares, divided by 3.
        s /= std::min(off[I + 1] - off[I], off[J + 1] - off[J]);
        best = std::max(best, s);
      }
    EXPECT_NEAR(qv::amaxmm(A.data(), off, upto), std::sqrt(best), 1e-15) << "blocks " << upto;
  }
  // One block of length N: the stored lower triangle over N.
  double s = 0.0;
  for (double x : A) s += x * x;
  const int32_t one[] = {0, N};
  EXPECT_NEAR(qv::amaxmm(A.data(), one, 1), std::sqrt(s / N), 1e-15);
}

}  // namespace
