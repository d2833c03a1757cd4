// Radial and angle functions: derivatives against central differences of
// the values (and of the first derivatives), and closed forms.
#include "models/mm/force_field/energy_functions.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"

namespace qv {
namespace {

constexpr double kStep = 1e-4;

// A pair function of xa (xb fixed): gradient and packed Hessian by differences.
void check_pair(const std::function<void(double*, const double*, int)>& f, const double* xa, double tol) {
  double out[10];
  f(out, xa, 2);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {xa[0], xa[1], xa[2]}, m[3] = {xa[0], xa[1], xa[2]};
    p[k] += kStep;
    m[k] -= kStep;
    double op[10], om[10];
    f(op, p, 1);
    f(om, m, 1);
    EXPECT_NEAR(out[1 + k], (op[0] - om[0]) / (2 * kStep), tol) << k;
    for (int j = 0; j < 3; ++j) {
      const int hi = std::max(j, k), lo = std::min(j, k);
      EXPECT_NEAR(out[4 + hi * (hi + 1) / 2 + lo], (op[1 + j] - om[1 + j]) / (2 * kStep), tol) << k << j;
    }
  }
}

const double kA[3] = {0.3, -0.4, 1.1};
const double kB[3] = {-1.2, 0.5, 0.2};
const double kC[3] = {0.1, 0.2, -0.3};

TEST(EnergyFunctions, PairDerivativesMatchDifferences) {
  const double c3[3] = {0.7, -0.3, 0.2};
  check_pair([](double* o, const double* x, int n) { mm_feb1(o, x, kB, n, 0.2, 0.8, 1.3); }, kA, 1e-7);
  check_pair([&](double* o, const double* x, int n) {
    for (int k = 0; k < 10; ++k) o[k] = 0;
    mm_feb0(o, x, kB, c3, n, 0.9, 6.0);
  }, kA, 1e-7);
  check_pair([](double* o, const double* x, int n) {
    for (int k = 0; k < 10; ++k) o[k] = 0;
    mm_fe0b(o, x, kB, n, -0.6, 1.4, 3.0);
  }, kA, 1e-7);
  // Inside the switching zone of the cut exponential (alpha r near alpha rc).
  check_pair([](double* o, const double* x, int n) {
    for (int k = 0; k < 10; ++k) o[k] = 0;
    mm_fe0b(o, x, kB, n, -0.6, 1.4, 2.3);
  }, kA, 1e-7);
}

TEST(EnergyFunctions, RadialFactorsMatchDifferences) {
  for (const double rc : {8.0, 2.6}) {  // far, and the switching zone at r = 1.6..1.9
    for (const double r : {0.9, 1.6, 1.9}) {
      double g[12], p[12], m[12];
      mm_fpe3(g, 2, r, 1.7, 1.2, rc);
      mm_fpe3(p, 1, r + kStep, 1.7, 1.2, rc);
      mm_fpe3(m, 1, r - kStep, 1.7, 1.2, rc);
      for (int n = 0; n < 4; ++n) {
        EXPECT_NEAR(g[4 + n], (p[n] - m[n]) / (2 * kStep), 1e-7) << r << " " << n;
        EXPECT_NEAR(g[8 + n], (p[4 + n] - m[4 + n]) / (2 * kStep), 1e-7 * std::max(1.0, std::fabs(g[8 + n])))
            << r << " " << n;
      }
      double f[3];
      mm_fpe(f, 2, r, 1.7, 1.2, rc);
      EXPECT_NEAR(f[0], g[0], 1e-15);
      EXPECT_NEAR(f[1] / r - f[0] / (r * r), g[5], 1e-13);
    }
  }
  // The peak: 1 with zero slope at r0; a <= 0: 1 everywhere, also beyond rc.
  double f[3];
  mm_fpe(f, 2, 1.2, 1.7, 1.2, 20.0);
  EXPECT_NEAR(f[0], 1.0, 1e-15);
  EXPECT_NEAR(f[1], 0.0, 1e-14);
  mm_fpe(f, 2, 30.0, 0.0, 1.2, 20.0);
  EXPECT_EQ(f[0], 1.0);
  EXPECT_EQ(f[1], 0.0);
  double g[12];
  mm_fpe3(g, 2, 2.0, 0.0, 1.2, 3.0);
  EXPECT_DOUBLE_EQ(g[3], 0.125);
  EXPECT_DOUBLE_EQ(g[7], -3.0 / 16);
  mm_fpe3(g, 2, 3.5, 0.0, 1.2, 3.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
  mm_fcb0(g, 2, 2.0);
  EXPECT_DOUBLE_EQ(g[11], 12.0 / 32);
}

TEST(EnergyFunctions, StretchAtItsMinimum) {
  const double xa[3] = {1.5, 0, 0}, xb[3] = {0, 0, 0};
  double o[10];
  mm_feb1(o, xa, xb, 2, -0.3, 0.8, 1.5);
  EXPECT_DOUBLE_EQ(o[0], -0.3);
  EXPECT_EQ(o[1], 0.0);
  EXPECT_DOUBLE_EQ(o[4], 2 * 0.8 / 1.5);  // 2k/r0 along d
  EXPECT_EQ(o[6], 0.0);
  // Beyond the cut-off the additive functions leave their output alone.
  o[0] = 5;
  mm_fe0b(o, xa, xb, 2, 1.0, 1.0, 1.4);
  mm_feb0(o, xa, xb, xa, 2, 1.0, 1.4);
  EXPECT_EQ(o[0], 5.0);
}

TEST(EnergyFunctions, AngleSeriesMatchesDifferencesAndLegendre) {
  const double c[4] = {0.4, -0.7, 0.9, 0.5};
  test::check_triple([&](double* o, const double* a, const double* b, int n) { mm_fec1(o, a, b, kC, c, n); }, kA, kB,
               1e-6);
  test::check_triple([&](double* o, const double* a, const double* b, int n) {
    mm_fec(o, a, b, kC, c, 2, 1.3, 0.8, 1.0, 1.5, 5.0, 2.1, 2, n);
  }, kA, kB, 1e-6);
  test::check_triple([&](double* o, const double* a, const double* b, int n) {
    mm_fec(o, a, b, kC, c, 0, 1.3, 0.8, 1.0, 1.5, 5.0, 2.1, 2, n);
  }, kA, kB, 1e-6);
  // Closed forms: P1 = cos t; P2 = -1/2 at a right angle; plain arms = mm_fec1.
  const double xa[3] = {2, 0, 0}, xb[3] = {0, 3, 0}, xc[3] = {0, 0, 0}, xd[3] = {1, 1, 0};
  const double p1[4] = {0, 1, 0, 0}, p2[4] = {0, 0, 1, 0};
  double o[28], q[28];
  mm_fec1(o, xa, xd, xc, p1, 0);
  EXPECT_NEAR(o[0], std::sqrt(0.5), 1e-15);
  mm_fec1(o, xa, xb, xc, p2, 0);
  EXPECT_NEAR(o[0], -0.5, 1e-15);
  mm_fec1(o, kA, kB, kC, c, 2);
  mm_fec(q, kA, kB, kC, c, 0, 1, 1, 1, 1, 1, 1, 0, 2);
  for (int k = 0; k < 28; ++k) EXPECT_NEAR(o[k], q[k], 1e-13) << k;
  // A linear triple stays finite.
  const double xe[3] = {-1, 0, 0};
  mm_fec1(o, xa, xe, xc, c, 2);
  for (double v : o) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace qv
