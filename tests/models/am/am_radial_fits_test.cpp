// Least-squares fits of pair radial functions. References: exponential
// polynomials sampled exactly (the exponent and coefficients come back, for
// any shift of the basis, with and without a tail added to the data);
// central differences of the minimised residual sum in the exponent; the
// stopping rules of the term growth; data with fewer points than terms.
#include "models/am/integrals/am_radial_fits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/am/integrals/am_radial.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

class AmRadialFits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{8} << 20, 0); }
  void SetUp() override { am_fit_dropped(); }
};

constexpr double kA = 1.3;
const double kC[3] = {0.7, -0.4, 0.15};

struct Data {
  std::vector<double> r, w, y;
};

// e^(-1.3 r) (0.7 - 0.4 r + 0.15 r^2) (+ D a^m expn(m-1, a r)) on np points.
Data exact(int np, double D = 0.0, int m = 0) {
  Data d;
  for (int p = 0; p < np; ++p) {
    const double r = 0.2 + 9.8 * p / (np - 1);
    d.r.push_back(r);
    d.w.push_back(1.0 / (1.0 + r));
    double y = std::exp(-kA * r) * (kC[0] + kC[1] * r + kC[2] * r * r);
    if (D != 0.0) y += D * std::pow(kA, m) * expn(m - 1, kA * r);
    d.y.push_back(y);
  }
  return d;
}

TEST_F(AmRadialFits, ExponentialPolynomialsComeBack) {
  for (double B : {0.0, 0.7})
    for (int m : {0, 1, 2}) {
      const double D = m == 0 ? 0.0 : -0.8;
      const Data d = exact(100, D, m);
      double S, a = 0.0, c[3];
      am_rafit(&S, &a, c, d.y.data(), d.r.data(), d.w.data(), B, D, 0.5, 4.0, m, 48, 100, 3, 1);
      EXPECT_NEAR(a, kA, 1e-8) << "B=" << B << " m=" << m;
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(c[k], kC[k], 1e-8) << k;
      EXPECT_LT(S, 1e-10);
      // The fitted function as a pair record reproduces the data.
      AmPairFit f{};
      f.n = 3, f.a = a, f.m = m, f.q = D;
      for (int k = 0; k < 3; ++k) f.c[k] = c[k];
      double v;
      am_uvij(&v, nullptr, f, d.r[37]);
      EXPECT_NEAR(v, d.y[37], 1e-10);
    }
  EXPECT_EQ(am_fit_dropped(), 0);
}

// With a tail, the data minus the tail move with a; the tail's slope is
// D a^(m-1) e^(-ar)/(m-1)!, which lies in the fitted space, so that its term
// vanishes at the optimum and the slope is the exponential's alone.
TEST_F(AmRadialFits, ExponentSlopeIsTheDifferenceQuotient) {
  for (int m : {0, 2, 3})
    for (int n : {4, 1}) {
      const double D = m == 0 ? 0.0 : 0.5;
      const Data d = exact(60, D, m);
      std::vector<double> y = d.y;
      for (size_t p = 0; p < y.size(); ++p) y[p] += 0.01 * std::sin(3.0 * d.r[p]);  // not exactly of the form
      double S, G, Sp, Sm, c[4];
      const double a = 1.1, h = 1e-5;
      for (double B : {0.0, 0.4}) {
        am_rfit(&S, &G, c, y.data(), d.r.data(), d.w.data(), a, B, D, m, 60, 2, n, 1);
        am_rfit(&Sp, nullptr, c, y.data(), d.r.data(), d.w.data(), a + h, B, D, m, 60, 2, n, 1);
        am_rfit(&Sm, nullptr, c, y.data(), d.r.data(), d.w.data(), a - h, B, D, m, 60, 2, n, 1);
        EXPECT_NEAR(G, (Sp - Sm) / (2 * h), 1e-8 * std::max(1.0, std::abs(G))) << "m=" << m << " n=" << n << " B=" << B;
      }
    }
}

TEST_F(AmRadialFits, TermGrowthStopsAtTheTolerance) {
  const Data d = exact(80);
  double S, a = 0.0, c[15];
  testing::internal::CaptureStdout();
  int n = am_ranfit(&S, &a, c, d.y.data(), d.r.data(), d.w.data(), 0.0, 0.0, 0.5, 4.0, 1e-9, 0, 48, 80, 1, 15, 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  EXPECT_EQ(out.rfind(" N= 1 e=", 0), 0u) << out;
  testing::internal::CaptureStdout();
  n = am_ranfit(&S, &a, c, d.y.data(), d.r.data(), d.w.data(), 0.0, 0.0, 0.5, 4.0, 10.0, 0, 48, 80, 2, 15, 1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_EQ(am_ranfit(&S, &a, c, d.y.data(), d.r.data(), d.w.data(), 0.0, 0.0, 0.5, 4.0, 1.0, 0, 48, 80, 5, 4, 1), 5);
}

// Two points for four terms: the pseudo-inverse gives a finite fit through
// the points, and the fit is counted as singular.
TEST_F(AmRadialFits, SingularNormalMatrix) {
  const double r[2] = {1.0, 2.0}, w[2] = {1.0, 1.0}, y[2] = {0.3, 0.1};
  double S, c[4];
  am_rfit(&S, nullptr, c, y, r, w, 1.0, 0.0, 0.0, 0, 2, 2, 4, 1);
  EXPECT_TRUE(std::isfinite(S));
  EXPECT_LT(S, 1e-20);
  for (double x : c) EXPECT_TRUE(std::isfinite(x));
  EXPECT_EQ(am_fit_dropped(), 1);
  EXPECT_EQ(am_fit_dropped(), 0);
}

TEST_F(AmRadialFits, LaguerreFormFamily) {
  // Two functions sharing a = 0.9: e^(-ar) sum d_k L_k^(2)(2ar).
  const int np = 70, n = 3;
  const double a0 = 0.9, dk[2][3] = {{0.5, -0.2, 0.05}, {-0.3, 0.1, 0.02}};
  std::vector<double> r(np), w(2 * np), y(2 * np);
  for (int p = 0; p < np; ++p) {
    r[p] = 0.1 + 12.0 * p / (np - 1);
    double L[3];
    p1val(L, 2, n - 1, 2 * a0 * r[p]);
    for (int j = 0; j < 2; ++j) {
      w[p + np * j] = 1.0 + j;
      y[p + np * j] = 0.0;
      for (int k = 0; k < n; ++k) y[p + np * j] += dk[j][k] * L[k];
    }
  }
  double S[2], a = 0.0, d[6];
  testing::internal::CaptureStdout();
  am_fit_ra(S, &a, d, y.data(), w.data(), r.data(), 0.3, 3.0, 1e-10, np, n, 2, 12);
  int nf = 0;
  am_fit_ran(S, &a, d, y.data(), w.data(), r.data(), 0.3, 3.0, 1e-10, 1e-7, &nf, np, 2, 1, 6, 12);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(a, a0, 1e-7);
  EXPECT_EQ(nf, 3);
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < n; ++k) EXPECT_NEAR(d[k + n * j], dk[j][k], 1e-7);
  EXPECT_NE(out.find("Nr=3 e="), std::string::npos);
  EXPECT_EQ(out.find("Nr=4"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
