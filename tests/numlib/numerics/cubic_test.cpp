// Real roots of cubics. References: closed-form roots of hand-picked cubics,
// and cubics multiplied out from known roots (the roots are then the
// reference, and the residual a3 x^3 + a2 x^2 + a1 x + a0 must vanish to
// rounding relative to the size of its terms).
#include "numlib/numerics/cubic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr double kEps = 0x1p-52;

// Uniform in [lo, hi) from the raw 64-bit stream, the same on every platform.
double uniform(std::mt19937_64& gen, double lo, double hi) {
  return lo + (hi - lo) * std::ldexp(static_cast<double>(gen() >> 11), -53);
}

// |residual| over the sum of the magnitudes of its terms.
double relative_residual(double x, double a0, double a1, double a2, double a3) {
  const double r = ((a3 * x + a2) * x + a1) * x + a0;
  const double size = std::fabs(a3 * x * x * x) + std::fabs(a2 * x * x) + std::fabs(a1 * x) + std::fabs(a0);
  return size > 0.0 ? std::fabs(r) / size : std::fabs(r);
}

TEST(R0cubic, ClosedFormCases) {
  const double s3 = std::sqrt(3.0);
  struct Case {
    double p, q;
    int count;
    double roots[3];
  };
  const Case cases[] = {
      {-3.0, 0.0, 3, {s3, 0.0, -s3}},    // y (y^2 - 3)
      {0.0, -8.0, 1, {2.0}},             // y^3 = 8
      {3.0, -4.0, 1, {1.0}},             // (y - 1)(y^2 + y + 4)
      {3.0, 4.0, 1, {-1.0}},             // (y + 1)(y^2 - y + 4)
      {-3.0, 2.0, 1, {-2.0}},            // (y - 1)^2 (y + 2): double root not returned
      {-3.0, -2.0, 1, {2.0}},            // (y + 1)^2 (y - 2)
      {-2.0, -4.0, 1, {2.0}},            // (y - 2)(y^2 + 2y + 2), p < 0 with one root
      {-2.0, 4.0, 1, {-2.0}},            // (y + 2)(y^2 - 2y + 2)
      {-7.0, 6.0, 3, {2.0, 1.0, -3.0}},  // (y - 1)(y - 2)(y + 3)
      {0x1p-330, -27.0, 1, {3.0}},       // |p| below the threshold counts as zero
      {1.0, 0.0, 1, {0.0}},
  };
  for (const Case& c : cases) {
    double roots[3];
    const int n = qv::r0cubic(roots, c.p, c.q);
    ASSERT_EQ(n, c.count) << "p=" << c.p << " q=" << c.q;
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(roots[k], c.roots[k], 32 * kEps) << "p=" << c.p << " q=" << c.q << " k=" << k;
    }
  }
}

TEST(Rcubic, IntegerRootsInDescendingOrder) {
  double roots[3];
  ASSERT_EQ(qv::rcubic(roots, -6.0, 11.0, -6.0, 1.0), 3);  // (x - 1)(x - 2)(x - 3)
  EXPECT_NEAR(roots[0], 3.0, 16 * kEps);
  EXPECT_NEAR(roots[1], 2.0, 16 * kEps);
  EXPECT_NEAR(roots[2], 1.0, 16 * kEps);
  ASSERT_EQ(qv::rcubic(roots, 12.0, -4.0, 6.0, -2.0), 1);  // -2 (x - 3)(x^2 + 2)
  EXPECT_NEAR(roots[0], 3.0, 16 * kEps);
}

// Three distinct real roots r1 > r2 > r3, spaced at least a tenth of the
// largest apart (closer roots are ill-conditioned in the coefficients).
TEST(Rcubic, RandomCubicsFromThreeKnownRoots) {
  std::mt19937_64 gen(20240611);
  const double scales[] = {1e-40, 1e-20, 1e-3, 1.0, 1e3, 1e20, 1e40};
  // a3 s^3 stays inside the double range.
  const double leads[] = {1e-150, -1.0, 7.5, 1e150};
  int tested = 0;
  for (double s : scales) {
    for (double a3 : leads) {
      for (int t = 0; t < 40; ++t) {
        double r[3];
        for (;;) {
          for (double& x : r) x = uniform(gen, -1.0, 1.0);
          if (r[0] < r[1]) std::swap(r[0], r[1]);
          if (r[1] < r[2]) std::swap(r[1], r[2]);
          if (r[0] < r[1]) std::swap(r[0], r[1]);
          const double big = std::fmax(std::fabs(r[0]), std::fabs(r[2]));
          if (r[0] - r[1] > 0.1 * big && r[1] - r[2] > 0.1 * big) break;
        }
        for (double& x : r) x *= s;
        const double a2 = -a3 * (r[0] + r[1] + r[2]);
        const double a1 = a3 * (r[0] * r[1] + r[0] * r[2] + r[1] * r[2]);
        const double a0 = -a3 * r[0] * r[1] * r[2];
        double x[3];
        ASSERT_EQ(qv::rcubic(x, a0, a1, a2, a3), 3) << "s=" << s << " a3=" << a3 << " t=" << t;
        const double big = std::fmax(std::fabs(r[0]), std::fabs(r[2]));
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(x[k], r[k], 1e-11 * big) << "s=" << s << " a3=" << a3 << " t=" << t << " k=" << k;
          EXPECT_LT(relative_residual(x[k], a0, a1, a2, a3), 1e-12) << "s=" << s << " k=" << k;
        }
        ++tested;
      }
    }
  }
  EXPECT_EQ(tested, 7 * 4 * 40);
}

// One real root: (x - r)(x^2 + b x + c) with b^2 < 4c, covering p > 0 and
// p < 0 of the depressed form.
TEST(Rcubic, RandomCubicsWithOneRealRoot) {
  std::mt19937_64 gen(77);
  const double scales[] = {1e-40, 1e-5, 1.0, 1e5, 1e40};
  for (double s : scales) {
    for (int t = 0; t < 200; ++t) {
      const double r = uniform(gen, -1.0, 1.0);
      const double b = uniform(gen, -2.0, 2.0);
      const double c = b * b / 4.0 + uniform(gen, 0.05, 1.0);
      // Scaled: (x - s r)(x^2 + s b x + s^2 c).
      const double a3 = 1.0;
      const double a2 = s * (b - r);
      const double a1 = s * s * (c - r * b);
      const double a0 = -s * s * s * r * c;
      double x[3];
      ASSERT_EQ(qv::rcubic(x, a0, a1, a2, a3), 1) << "s=" << s << " t=" << t;
      EXPECT_NEAR(x[0], s * r, 1e-11 * s) << "s=" << s << " t=" << t;
      EXPECT_LT(relative_residual(x[0], a0, a1, a2, a3), 1e-12) << "s=" << s << " t=" << t;
    }
  }
}

TEST(CubicTest, ListingRunsWithSmallResiduals) {
  testing::internal::CaptureStdout();
  qv::cubic_test(-3, -3, 3, 3, 1);  // p = -2^a, q = 2^b
  qv::cubic_test(-3, -3, 3, 3, 0);  // p = 2^a
  qv::cubic_test(-3, -3, 3, 3, 2);  // just outside the three-root region
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream lines(out);
  std::string line;
  int summaries = 0;
  int roots = 0;
  while (std::getline(lines, line)) {
    double p, fmax, emax;
    if (std::sscanf(line.c_str(), " p=%la fmax=%la emax=%la", &p, &fmax, &emax) == 3) {
      ++summaries;
      // |x| stays below 5 here, so the terms of x^3 + p x + q stay below ~300.
      EXPECT_LT(fmax, 1e-12) << line;
      EXPECT_LT(emax, 1e-12) << line;
    } else if (line.rfind("q=", 0) == 0) {
      ++roots;
    }
  }
  EXPECT_EQ(summaries, 3 * 7);
  EXPECT_GE(roots, 3 * 7 * 7);
}

}  // namespace
