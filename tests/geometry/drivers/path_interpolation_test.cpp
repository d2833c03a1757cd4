// Path interpolation: the spline weights reproduce the structures at whole
// parameters and quadratics everywhere (sum 1, first moment x, second moment
// x^2 on the end pieces), their derivatives match central differences; the
// spacing residuals and their Jacobian match central differences of the
// residuals; PathDiv spaces points on a bent path equally.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

TEST(PathInterpolation, WeightsPassThroughStructuresAndKeepLines) {
  const int M = 6;
  for (double x : {-0.3, 0.0, 0.4, 1.0, 1.7, 2.0, 3.25, 4.0, 4.6, 5.0, 5.4}) {
    double w[4], dw[4];
    const int k = interp31n(w, dw, M, x);
    double sum = 0.0, first = 0.0, dsum = 0.0, dfirst = 0.0;
    for (int j = 0; j < 4; ++j) sum += w[j], first += w[j] * (k + j), dsum += dw[j], dfirst += dw[j] * (k + j);
    EXPECT_NEAR(sum, 1.0, 1e-14) << x;
    EXPECT_NEAR(first, x, 1e-14) << x;  // a straight, evenly spaced chain stays straight
    EXPECT_NEAR(dsum, 0.0, 1e-14) << x;
    EXPECT_NEAR(dfirst, 1.0, 1e-14) << x;
    if (x == std::floor(x) && x >= 0 && x <= M - 1) {
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(w[j], (k + j) == x ? 1.0 : 0.0, 1e-14) << x;
    }
    double wp[4], wm[4], d[4];
    const double h = 1e-6;
    if (std::floor(x + h) == std::floor(x - h)) {  // one piece on both sides
      interp31n(wp, d, M, x + h);
      interp31n(wm, d, M, x - h);
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(dw[j], (wp[j] - wm[j]) / (2 * h), 1e-8) << x;
    }
  }
  // Window starts: 0 on the first interval, k0 - 1 inside, M - 4 on the last.
  double w[4], dw[4];
  EXPECT_EQ(interp31n(w, dw, M, 0.5), 0);
  EXPECT_EQ(interp31n(w, dw, M, 2.5), 1);
  EXPECT_EQ(interp31n(w, dw, M, 4.5), 2);
  EXPECT_EQ(interp31n(w, dw, 3, 1.5), -1);
  EXPECT_EQ(w[0], 0.0);
}

// Three atoms moving along a bent, unevenly spaced series of five structures.
V chain() {
  V X0;
  for (int k = 0; k < 5; ++k) {
    const double t = 0.3 * k + 0.05 * k * k;
    X0.insert(X0.end(), {0, 0, 0, 2.0 + t, 0, 0, std::cos(1.2 + t), std::sin(1.2 + t) * (1.5 + 0.2 * t), 0.1 * t});
  }
  return X0;
}

TEST(PathInterpolation, SpacingJacobianMatchesDifferences) {
  memm(nullptr, 4u << 20, 0);
  const V X0 = chain();
  const V w = {1, 1, 1};
  const int n = 5;
  V t = {0.0, 0.9, 2.1, 3.2, 4.0}, f(n - 2), J(n * (n - 2)), fp(n - 2), fm(n - 2);
  testing::internal::CaptureStdout();
  PathFDiv(f.data(), J.data(), t.data(), nullptr, X0.data(), w.data(), 3, 5, n);
  for (int p = 0; p < n; ++p) {
    V tp = t, tm = t;
    tp[p] += 1e-5;
    tm[p] -= 1e-5;
    PathFDiv(fp.data(), nullptr, tp.data(), nullptr, X0.data(), w.data(), 3, 5, n);
    PathFDiv(fm.data(), nullptr, tm.data(), nullptr, X0.data(), w.data(), 3, 5, n);
    for (int c = 0; c < n - 2; ++c) EXPECT_NEAR(J[p * (n - 2) + c], (fp[c] - fm[c]) / 2e-5, 1e-6) << p << " " << c;
  }
  testing::internal::GetCapturedStdout();
}

// The printed check of the spacing Jacobian: one "g:" row per parameter with
// row p of J, each followed by a "d:" row of its difference from central
// differences, which is small.
TEST(PathInterpolation, SpacingCheckPrintsJacobianAndSmallDifferences) {
  memm(nullptr, 4u << 20, 0);
  const V X0 = chain();
  const V w = {1, 1, 1};
  const int n = 5;
  V t = {0.0, 0.9, 2.1, 3.2, 4.0}, f(n - 2), J(n * (n - 2));
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  PathFDiv(f.data(), J.data(), t.data(), nullptr, X0.data(), w.data(), 3, 5, n);
  PathFDiv_test(t.data(), X0.data(), w.data(), 3, 5, n);
  const std::string out = testing::internal::GetCapturedStdout();
  int rows = 0;
  for (std::size_t at = out.find("g:"); at != std::string::npos; at = out.find("\ng:", at + 1)) {
    if (out[at] == '\n') ++at;
    const int p = std::atoi(out.c_str() + at + 2);
    EXPECT_EQ(p, rows);
    const char* q = out.c_str() + at + 6;
    char* next = nullptr;
    for (int c = 0; c < n - 2; ++c, q = next) EXPECT_NEAR(std::strtod(q, &next), J[p * (n - 2) + c], 1e-8) << p;
    const std::size_t d = out.find("d:    ", at);
    ASSERT_NE(d, std::string::npos);
    q = out.c_str() + d + 6;
    for (int c = 0; c < n - 2; ++c, q = next) EXPECT_LT(std::fabs(std::strtod(q, &next)), 1e-7) << p << " " << c;
    ++rows;
  }
  EXPECT_EQ(rows, n);
}

// The printed check of the spline on sin x over one period: every row at its
// abscissa, the knots exact, the middle of an inner interval the Catmull-Rom
// value (-f0 + 9 f1 + 9 f2 - f3)/16 and slope (f0 - 11 f1 + 11 f2 - f3)/(8 h),
// and the errors against sin and cos falling at third and second order.
TEST(PathInterpolation, SplineCheckOnSine) {
  memm(nullptr, 4u << 20, 0);
  const double pi = std::acos(-1.0);
  double worst_f[2] = {0, 0}, worst_g[2] = {0, 0};
  int which = 0;
  for (int n : {9, 17}) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    interp31n_test(n);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.rfind("#  x           f           f~          g           g~          k\n", 0), 0u) << out;
    const double h = 2 * pi / (n - 1);
    std::size_t at = out.find('\n') + 1;
    int r = 0;
    for (; at < out.size(); ++r) {
      double x, f, fi, g, gi;
      int k;
      ASSERT_EQ(std::sscanf(out.c_str() + at, "%lf %lf %lf %lf %lf %d", &x, &f, &fi, &g, &gi, &k), 6);
      const double t = r / 64.0;
      EXPECT_NEAR(x, t * h, 1e-8);
      EXPECT_NEAR(f, std::sin(t * h), 1e-8);
      EXPECT_NEAR(g, std::cos(t * h), 1e-8);
      const int k0 = r / 64;
      EXPECT_EQ(k, k0 < 1 ? 0 : (k0 < n - 2 ? k0 - 1 : n - 4)) << r;
      if (r % 64 == 0) {
        EXPECT_NEAR(fi, std::sin(t * h), 1e-8) << r;
      }
      if (r == 64 * 3 + 32) {
        const double s0 = std::sin(2 * h), s1 = std::sin(3 * h), s2 = std::sin(4 * h), s3 = std::sin(5 * h);
        EXPECT_NEAR(fi, (-s0 + 9 * s1 + 9 * s2 - s3) / 16, 1e-8);
        EXPECT_NEAR(gi, (s0 - 11 * s1 + 11 * s2 - s3) / (8 * h), 1e-8);
      }
      worst_f[which] = std::fmax(worst_f[which], std::fabs(fi - f));
      worst_g[which] = std::fmax(worst_g[which], std::fabs(gi - g));
      at = out.find('\n', at) + 1;
    }
    EXPECT_EQ(r, (n - 1) * 64 + 1);
    ++which;
  }
  EXPECT_GT(worst_f[0] / worst_f[1], 6.0);
  EXPECT_GT(worst_g[0] / worst_g[1], 3.0);
  // Within the bound h^3 / (9 sqrt 3) of quadratic interpolation of sin (third derivative at most 1).
  const double h17 = 2 * pi / 16;
  EXPECT_LT(worst_f[1], h17 * h17 * h17 / (9 * std::sqrt(3.0)));
}

TEST(PathInterpolation, EqualSpacingKeepsTheEnds) {
  memm(nullptr, 4u << 20, 0);
  const V X0 = chain();
  const V w = {1, 1, 1};
  const int n = 7;
  V X(9 * n);
  testing::internal::CaptureStdout();
  PathDiv(X.data(), X0.data(), w.data(), 3, 5, n);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("*"), std::string::npos) << out;  // converged before the evaluation limit
  for (int c = 0; c < 9; ++c) {
    EXPECT_NEAR(X[c], X0[c], 1e-14);
    EXPECT_NEAR(X[9 * (n - 1) + c], X0[9 * 4 + c], 1e-14);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// cubmin: the cubic through f(0) = 0, f'(0) = g0, f(h) = D, f'(h) = g1.
TEST(Cubmin, MinimumOfTheFittedCubic) {
  // f(t) = t^3 - 3 t (a = 1, b = 0, g0 = -3): minimum at t = 1, f = -2.
  const double h = 2.0;
  double x = 0.0, f = 0.0;
  cubmin(h, h * h * h - 3.0 * h, -3.0, 3.0 * h * h - 3.0, &x, &f);
  EXPECT_NEAR(x, 1.0, 1e-14);
  EXPECT_NEAR(f, -2.0, 1e-14);
  // A parabola f(t) = (t - 0.3)^2 - 0.09: a = 0, vertex at 0.3.
  cubmin(1.0, 0.4, -0.6, 1.4, &x, &f);
  EXPECT_NEAR(x, 0.3, 1e-14);
  EXPECT_NEAR(f, -0.09, 1e-14);
  // f(t) = -t^3 - t falls throughout: no interior minimum, f = 0, x at the lower end.
  cubmin(1.0, -2.0, -1.0, -4.0, &x, &f);
  EXPECT_EQ(f, 0.0);
  EXPECT_EQ(x, 1.0);
}

}  // namespace
}  // namespace qv
