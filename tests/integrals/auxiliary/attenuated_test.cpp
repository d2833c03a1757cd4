// Attenuated and damped operator sequences: erf-attenuated sequences against
// the closed forms erf(sqrt(c) R)/R and its derivative, the damped operator
// against the point-charge limit k!/(1 + R^2/x)^(k+1) and its derivatives,
// against the radial average over the Gaussian charge by an independent
// quadrature, and its higher orders against differences in R^2.
#include "integrals/auxiliary/attenuated.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "integrals/auxiliary/boys.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv_test::kPi;
constexpr double kSentinel = 1234.5;
const double kCoulomb = 2 / std::sqrt(kPi);  // makes G_0 = erf(sqrt(c) R)/R

// erf(sqrt(c s))/sqrt(s) and 2 d/ds of it.
double erf_pot(double s, double c) { return std::erf(std::sqrt(c * s)) / std::sqrt(s); }
double erf_pot_d(double s, double c) {
  return 2 * (std::sqrt(c / kPi) * std::exp(-c * s) / s - 0.5 * std::erf(std::sqrt(c * s)) / (s * std::sqrt(s)));
}

TEST(F2int, ShortRangeSequenceAgainstClosedForms) {
  struct Case {
    double b, c, d;
  };
  for (Case k : {Case{0.8, 1.5, 0.4}, Case{3.0, 0.7, 2.0}, Case{0.05, 4.0, 4.0}, Case{12.0, 0.3, 0.1}}) {
    std::vector<double> F(8, kSentinel);
    qv::F2int(F.data(), 5, k.b, k.c, k.d, kCoulomb, -kCoulomb);
    const double ca = k.c * k.d / (k.c + k.d);
    EXPECT_NEAR(F[0], erf_pot(k.b, k.c) - erf_pot(k.b, ca), 1e-13);
    EXPECT_NEAR(F[1], erf_pot_d(k.b, k.c) - erf_pot_d(k.b, ca), 1e-12);
    // G_(i+1) = 2 dG_i/ds, by five-point differences in s.
    const double h = 1e-3 * k.b;
    std::vector<std::vector<double>> G;
    for (int s = -2; s <= 2; ++s) {
      G.emplace_back(6);
      qv::F2int(G.back().data(), 5, k.b + s * h, k.c, k.d, kCoulomb, -kCoulomb);
    }
    for (int i = 1; i <= 4; ++i) {
      const double d = 2 * (G[0][i] - 8 * G[1][i] + 8 * G[3][i] - G[4][i]) / (12 * h);
      EXPECT_NEAR(F[i + 1], d, 1e-7 * (std::fabs(d) + std::fabs(F[i]))) << i;
    }
    EXPECT_EQ(F[6], kSentinel);
  }
}

TEST(F2int, SpecialWeightsAndAttenuations) {
  const double b = 1.7, c = 0.9;
  std::vector<double> F(41), G(41), H(41);
  // No attenuated part: exactly the Coulomb sequence.
  qv::F2int(F.data(), 40, b, c, 0.6, 0.8, 0.0);
  qv::Fint(G.data(), 40, b, c, 0.8);
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(F[i], G[i]) << i;
  // d = c halves the exponent of the attenuated part.
  qv::F2int(F.data(), 6, b, c, c, 0.8, 0.3);
  qv::Fint(H.data(), 6, b, c / 2, 0.3);
  for (int i = 0; i <= 6; ++i) EXPECT_NEAR(F[i], G[i] + H[i], 1e-15 * (std::fabs(G[i]) + std::fabs(H[i])));
  // Attenuation going to zero: the short-range part vanishes.
  qv::F2int(F.data(), 4, b, c, 1e12, 1.0, -1.0);
  for (int i = 0; i <= 4; ++i) EXPECT_LT(std::fabs(F[i]), 1e-10 * std::fabs(G[i])) << i;
}

TEST(F6sum1, WideChargeGivesTheIntegralOfExp) {
  double out = 0.0;
  // Integral of (1 + v/B)^(-3/2) exp(-v) = 1 - 3/(2B) + 15/(4B^2) - ...
  qv::F6sum1(&out, 0, 0, 0.0, 1e8);
  EXPECT_NEAR(out, 1 - 1.5e-8 + 3.75e-16, 2e-16);
  EXPECT_NEAR(out, 0.9999999850000003, 2e-16);
}

// With B very large t = 1, and I_i(k; A) = (i + k)!/(1 + A)^(i+k+1).
TEST(F6int, PointChargeLimit) {
  std::vector<double> F(4, kSentinel);
  qv::F6int(F.data(), 2, 2, 3.0, 2e9, 0.5, 1.0);
  EXPECT_NEAR(F[0], 0.128, 1e-9 * 0.128);
  EXPECT_NEAR(F[1], -0.1536, 1e-9 * 0.1536);
  EXPECT_NEAR(F[2], 0.24576, 1e-9 * 0.24576);
  EXPECT_EQ(F[3], kSentinel);
}

// f k! <(1 + r^2/x)^-(k+1)> over (alpha/pi)^(3/2) exp(-alpha |r - R|^2):
// after the angular integral,
//   <g> = (alpha/pi)^(3/2) (pi/(alpha R)) integral_0^inf r g(r)
//         [exp(-alpha (r - R)^2) - exp(-alpha (r + R)^2)] dr,
// here by Simpson's rule.
double damped_average(int k, double x, double alpha, double R) {
  const int n = 40000;
  const double top = R + 16 / std::sqrt(alpha), h = top / n;
  auto f = [&](double r) {
    return r * std::pow(1 + r * r / x, -(k + 1)) *
           (std::exp(-alpha * (r - R) * (r - R)) - std::exp(-alpha * (r + R) * (r + R)));
  };
  double s = f(0) + f(top);
  for (int m = 1; m < n; ++m) s += (m % 2 ? 4 : 2) * f(m * h);
  return std::pow(alpha / kPi, 1.5) * (kPi / (alpha * R)) * s * h / 3;
}

TEST(F6int, AverageOverTheGaussianCharge) {
  struct Case {
    int k;
    double x, alpha, R2;
  };
  for (Case q : {Case{2, 2.0, 0.8, 1.3}, Case{0, 0.5, 3.0, 0.2}, Case{3, 1.2, 0.3, 4.0}}) {
    const double f = 0.7;
    double fact = 1;
    for (int m = 2; m <= q.k; ++m) fact *= m;
    std::vector<double> F(1);
    qv::F6int(F.data(), 0, q.k, q.R2, q.alpha * q.x, 1 / q.x, f);
    const double want = f * fact * damped_average(q.k, q.x, q.alpha, std::sqrt(q.R2));
    EXPECT_NEAR(F[0], want, 1e-11 * want) << q.k;
  }
}

TEST(F6int, HigherOrdersAreScaledDerivatives) {
  const int k = 2, n = 4;
  const double b = 1.3, c = 1.6, e = 0.5, f = 0.7;
  std::vector<double> F(n + 1);
  qv::F6int(F.data(), n, k, b, c, e, f);
  const double h = 1e-3;
  std::vector<std::vector<double>> G;
  for (int s = -2; s <= 2; ++s) {
    G.emplace_back(n + 1);
    qv::F6int(G.back().data(), n, k, b + s * h, c, e, f);
  }
  for (int i = 0; i < n; ++i) {
    const double d = 2 * (G[0][i] - 8 * G[1][i] + 8 * G[3][i] - G[4][i]) / (12 * h);
    EXPECT_NEAR(F[i + 1], d, 1e-9 * std::fabs(d)) << i;
  }
}

TEST(F6int, OrderZeroAndNegative) {
  double one = 0.0;
  qv::F6sum1(&one, 0, 1, 0.4, 2.5);
  std::vector<double> F(2, kSentinel);
  qv::F6int(F.data(), 0, 1, 0.8, 2.5, 0.5, 3.0);
  EXPECT_EQ(F[0], 3.0 * one);
  EXPECT_EQ(F[1], kSentinel);
  qv::F6int(F.data(), -1, 1, 0.8, 2.5, 0.5, 3.0);
  EXPECT_EQ(F[0], 3.0 * one);
}

// In the tail v^k passes the largest double while v^k exp(-v) stays finite;
// the reference is Simpson's rule on the integrand formed in logarithms.
TEST(F6sum1, HighPowersDoNotOverflow) {
  const int k = 120;
  double out = 0.0;
  qv::F6sum1(&out, 0, k, 0.0, 1.0);
  const int n = 60000;
  const double top = 600, h = top / n;
  auto f = [&](double v) { return v == 0 ? 0.0 : std::exp(k * std::log(v) - v - 1.5 * std::log1p(v)); };
  double s = f(0) + f(top);
  for (int m = 1; m < n; ++m) s += (m % 2 ? 4 : 2) * f(m * h);
  const double want = s * h / 3;
  EXPECT_NEAR(out, want, 1e-12 * want);
}

}  // namespace
