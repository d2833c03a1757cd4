// Radial Gaussian integrals against independent references: the Gamma
// function of the C library, the closed form of V2r(0, 0), a Gauss-Legendre
// quadrature of the Coulomb double integral, central differences of the
// relations V2r(m+1, n) = -dV2r/da and V2r(m, n+1) = -dV2r/db, and the
// values stated with the design. Arguments beyond the tables stop.
#include "molecule/molecule_basis/radial_integrals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// Gauss-Legendre nodes and weights on [lo, hi] (Newton on P_n).
void gauss_legendre(int n, double lo, double hi, std::vector<double>& x, std::vector<double>& w) {
  x.assign(static_cast<size_t>(n), 0.0);
  w.assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double t = std::cos(kPi * (i + 0.75) / (n + 0.5));
    double dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0;
      double p1 = t;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (t * p1 - p0) / (t * t - 1.0);
      const double dt = p1 / dp;
      t -= dt;
      if (std::fabs(dt) < 1e-16) break;
    }
    x[static_cast<size_t>(i)] = 0.5 * (hi + lo) + 0.5 * (hi - lo) * t;
    w[static_cast<size_t>(i)] = (hi - lo) / ((1.0 - t * t) * dp * dp);
  }
}

// (4 pi)^2 int int r1^(2m+2) r2^(2n+2) exp(-a r1^2 - b r2^2) / max(r1, r2):
// the outer integral over r1, the inner split at r1 so that every integrand
// is smooth.
double v2r_quadrature(int m, int n, double a, double b) {
  const double big = std::sqrt(200.0 / std::min(a, b));
  std::vector<double> xo, wo, t, wt;
  gauss_legendre(240, 0.0, big, xo, wo);
  gauss_legendre(120, 0.0, 1.0, t, wt);  // inner rule, mapped onto [0, r1] and [r1, big]
  double total = 0.0;
  for (size_t i = 0; i < xo.size(); ++i) {
    const double r1 = xo[i];
    double inner = 0.0;
    for (size_t j = 0; j < t.size(); ++j) {
      const double lo = r1 * t[j];
      const double hi = r1 + (big - r1) * t[j];
      inner += wt[j] * r1 * std::pow(lo, 2 * n + 2) * std::exp(-b * lo * lo) / r1;
      inner += wt[j] * (big - r1) * std::pow(hi, 2 * n + 1) * std::exp(-b * hi * hi);
    }
    total += wo[i] * std::pow(r1, 2 * m + 2) * std::exp(-a * r1 * r1) * inner;
  }
  return 16.0 * kPi * kPi * total;
}

TEST(RadialS1r, TableValuesAndGammaFunction) {
  // Values stated with the design: 2 pi Gamma((k+1)/2) for k = 0, 1, 2, 21.
  EXPECT_NEAR(S1r(0, 1.0), 11.136655993663416, 1e-14);
  EXPECT_NEAR(S1r(1, 1.0), 6.283185307179586, 1e-14);
  EXPECT_NEAR(S1r(2, 1.0), 5.568327996831708, 1e-14);
  EXPECT_NEAR(S1r(21, 1.0), 22800422.842693277, 1e-7);
  EXPECT_NEAR(S1r(2, 1.0), std::pow(kPi, 1.5), 1e-14);  // overlap of exp(-r^2/2) with itself
  for (int k = 0; k <= kS1rMax; ++k) {
    for (double x : {0.01, 0.37, 1.0, 4.5, 1234.0}) {
      const double ref = 2.0 * kPi * std::tgamma(0.5 * (k + 1)) * std::pow(x, -0.5 * (k + 1));
      EXPECT_NEAR(S1r(k, x) / ref, 1.0, 1e-13) << "k " << k << " x " << x;
    }
  }
}

TEST(RadialS1r, NegativePowerIsZero) {
  EXPECT_EQ(S1r(-1, 2.0), 0.0);
  EXPECT_EQ(S1r(-7, 0.5), 0.0);
}

TEST(RadialV2r, StatedValuesAndClosedForm) {
  EXPECT_NEAR(V2r(0, 0, 1.3, 0.7), 27.186186, 5e-6);
  EXPECT_NEAR(V2r(1, 0, 1.3, 0.7), 27.708997, 5e-6);
  EXPECT_NEAR(V2r(2, 1, 0.9, 1.6), 42.664530, 5e-6);
  for (double a : {0.1, 1.3, 7.0}) {
    for (double b : {0.05, 0.7, 20.0}) {
      const double ref = 2.0 * std::pow(kPi, 2.5) / (a * b * std::sqrt(a + b));
      EXPECT_NEAR(V2r(0, 0, a, b) / ref, 1.0, 1e-14) << a << " " << b;
    }
  }
  EXPECT_EQ(V2r(-1, 0, 1.0, 1.0), 0.0);
  EXPECT_EQ(V2r(2, -3, 1.0, 1.0), 0.0);
}

TEST(RadialV2r, AgreesWithQuadrature) {
  struct Case {
    int m, n;
    double a, b;
  };
  const Case cases[] = {{0, 0, 1.3, 0.7},  {1, 0, 1.3, 0.7},  {2, 1, 0.9, 1.6},   {3, 5, 0.4, 2.5}, {0, 10, 5.0, 0.2},
                        {10, 0, 0.3, 4.0}, {7, 2, 0.05, 3.0}, {10, 10, 1.0, 1.0}, {6, 9, 2.2, 0.15}};
  for (const Case& c : cases) {
    const double q = v2r_quadrature(c.m, c.n, c.a, c.b);
    EXPECT_NEAR(V2r(c.m, c.n, c.a, c.b) / q, 1.0, 1e-11) << c.m << " " << c.n << " " << c.a << " " << c.b;
  }
}

TEST(RadialV2r, DerivativeRelationsAndSymmetry) {
  // V2r(m+1, n) = -dV2r(m, n)/da, V2r(m, n+1) = -dV2r(m, n)/db (central
  // differences with one Richardson step, step relative to the exponent).
  auto richardson = [](auto f, double x) {
    const double h = 1e-3 * x;
    const double d1 = (f(x + h) - f(x - h)) / (2 * h);
    const double d2 = (f(x + h / 2) - f(x - h / 2)) / h;
    return (4 * d2 - d1) / 3;
  };
  for (int m = 0; m < kV2rMax; ++m) {
    for (int n = 0; n < kV2rMax; ++n) {
      const double a = 0.8 + 0.1 * m;
      const double b = 1.7 - 0.05 * n;
      const double da = -richardson([&](double x) { return V2r(m, n, x, b); }, a);
      const double db = -richardson([&](double x) { return V2r(m, n, a, x); }, b);
      EXPECT_NEAR(V2r(m + 1, n, a, b) / da, 1.0, 1e-9) << m << " " << n;
      EXPECT_NEAR(V2r(m, n + 1, a, b) / db, 1.0, 1e-9) << m << " " << n;
      EXPECT_NEAR(V2r(m, n, a, b) / V2r(n, m, b, a), 1.0, 1e-13) << m << " " << n;
    }
  }
}

TEST(RadialV2rL, ClosedFormAndRelations) {
  for (double a : {0.2, 1.0, 9.0}) {
    for (double b : {0.3, 2.0}) {
      EXPECT_NEAR(V2rL(0, a, b) / V2r(0, 0, a, b), 1.0, 1e-14);
      EXPECT_NEAR(V2rL(1, a, b) / (V2r(0, 0, a, b) / (2.0 * (a + b))), 1.0, 1e-14);
      double dfact = 1.0;  // (2l-1)!!
      for (int l = 0; l <= kV2rLMax; ++l) {
        if (l > 0) dfact *= 2 * l - 1;
        const double ref = 2.0 * std::pow(kPi, 2.5) * dfact / std::pow(2.0, l) * std::pow(a + b, -(l + 0.5)) / (a * b);
        EXPECT_NEAR(V2rL(l, a, b) / ref, 1.0, 1e-13) << l;
        EXPECT_NEAR(V2rL(l, a, b) / V2rL(l, b, a), 1.0, 1e-14) << l;
      }
    }
  }
}

TEST(RadialDeathTest, ArgumentsBeyondTheTablesStop) {
  QV_EXPECT_STOP(S1r(22, 1.0), "S1r: power 22 beyond 21");
  QV_EXPECT_STOP(V2r(11, 0, 1.0, 1.0), "V2r: powers 11, 0 beyond 10");
  QV_EXPECT_STOP(V2r(0, 11, 1.0, 1.0), "V2r: powers 0, 11 beyond 10");
  QV_EXPECT_STOP(V2rL(10, 1.0, 1.0), "V2rL: angular momentum 10 outside 0..9");
  QV_EXPECT_STOP(V2rL(-1, 1.0, 1.0), "V2rL: angular momentum -1 outside 0..9");
}

}  // namespace
}  // namespace qv
