// Radial rules and Gauss-Legendre rules against closed forms: the map and its
// Jacobian, the rectangle rule in c, the inverse map, and nodes, weights and
// moments of the Gauss rules (nodes from numpy.polynomial.legendre.leggauss),
// and every Gauss node and weight against its 40-digit value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "dft/grids/gauss.hpp"
#include "dft/grids/gen/gauss_legendre_reference.inc"
#include "dft/grids/radial.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST(Radial, ClosedForms) {
  double r, w;
  radq(&r, &w, 1, 0, 1.0);  // c = 1/2
  EXPECT_NEAR(r, 0.13353139262452263, 1e-16);
  EXPECT_NEAR(w, 3.0 / 7.0, 1e-16);
  radq(&r, &w, 75, 0, 1.0);
  EXPECT_NEAR(r, 2.2780314618935047e-06, 1e-21);
  radq(&r, &w, 75, 74, 1.0);
  EXPECT_NEAR(r, 3.2453078005459357, 1e-14);
  radq(&r, &w, 56, 0, 5.0);
  EXPECT_NEAR(r, 2.6998933542190686e-05, 1e-20);
  // sum w r^2 e^-r over the 56 shells of scale 5 (exact 2).
  double s = 0.0;
  for (int i = 0; i < 56; ++i) {
    radq(&r, &w, 56, i, 5.0);
    s += w * r * r * std::exp(-r);
  }
  EXPECT_NEAR(s, 2.0000027868613532, 1e-14);
}

TEST(Radial, RectangleRuleInC) {
  // a = 1, f = e^-r: w f = 3 c^2/(n + 1), the sum is n (2n + 1)/(2 (n + 1)^2).
  const struct {
    int n;
    double sum;
  } cases[] = {{10, 0.8677685950413222}, {75, 0.9803497229916897}};
  for (const auto& c : cases) {
    double s = 0.0;
    for (int i = 0; i < c.n; ++i) {
      double r, w;
      radq(&r, &w, c.n, i, 1.0);
      s += w * std::exp(-r);
    }
    EXPECT_NEAR(s, c.sum, 1e-15) << c.n;
    EXPECT_NEAR(s, c.n * (2.0 * c.n + 1.0) / (2.0 * (c.n + 1.0) * (c.n + 1.0)), 1e-15);
  }
}

TEST(Radial, AnyPowerAndTheInverseMap) {
  for (int n : {1, 7, 56, 200})
    for (int i = 0; i < n; i += 3) {
      double r, w, rq, wq;
      radq(&r, &w, n, i, 5.0);
      radquad(&rq, &wq, 3, i, n, 5.0);
      EXPECT_NEAR(rq, r, 1e-15 * r) << n << " " << i;
      EXPECT_NEAR(wq, w, 1e-14 * w) << n << " " << i;
      for (int m : {1, 3, 5}) {
        radquad(&rq, &wq, m, i, n, 7.0);
        const double c = radinv(m, rq, 7.0);
        EXPECT_NEAR(c * (n + 1) - 1, i, 1e-9 * (i + 1)) << m;
        // w = dr/di against the derivative of the map.
        const auto map = [&](double t) { return -7.0 * std::log1p(-std::pow((t + 1) / (n + 1), m)); };
        const double h = 1e-4;
        EXPECT_NEAR(wq, (map(i + h) - map(i - h)) / (2 * h), 1e-6 * wq) << m;
      }
    }
  EXPECT_EQ(radinv(3, 0.0, 5.0), 0.0);
  EXPECT_NEAR(radinv(3, 200.0, 5.0), 1.0, 1e-15);
}

TEST(RadialDeath, ShellsOutsideTheRule) {
  double r, w;
  QV_EXPECT_STOP(radq(&r, &w, 56, 56, 5.0), "radq: shell 56 of 56");
  QV_EXPECT_STOP(radq(&r, &w, 0, 0, 5.0), "radq: shell 0 of 0");
  QV_EXPECT_STOP(radquad(&r, &w, 0, 1, 5, 5.0), "radquad: shell 1 of 5, power 0");
}

TEST(Gauss, PublishedNodesAndWeights) {
  double x[30], w[30];
  ASSERT_EQ(gquad(x, w, 1), 1);
  EXPECT_EQ(x[0], 0.5773502691896257);
  EXPECT_EQ(w[0], 1.0);
  ASSERT_EQ(gquad(x, w, 2), 2);
  EXPECT_EQ(x[0], 0.33998104358485626);
  EXPECT_EQ(x[1], 0.8611363115940526);
  EXPECT_EQ(w[0], 0.6521451548625461);
  EXPECT_EQ(w[1], 0.34785484513745385);
  // numpy leggauss(6): 0.23861918608319693, 0.6612093864662645, 0.932469514203152
  // (the first one unit in the last place from the correctly rounded root).
  ASSERT_EQ(gquad(x, w, 3), 3);
  EXPECT_NEAR(x[0], 0.23861918608319693, 3e-17);
  EXPECT_NEAR(x[1], 0.6612093864662645, 1.2e-16);
  EXPECT_NEAR(x[2], 0.932469514203152, 1.2e-16);
  ASSERT_EQ(gquad(x, w, 30), 30);
  EXPECT_NEAR(x[0], 0.0259597723012478, 1e-16);
  EXPECT_NEAR(x[29], 0.9992101232274361, 1e-16);
}

TEST(Gauss, EveryOrderIntegratesItsPolynomials) {
  for (int n = 1; n <= 30; ++n) {
    std::vector<double> x(n), w(n);
    ASSERT_EQ(gquad(x.data(), w.data(), n), n);
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      s += w[i];
      if (i > 0) {
        EXPECT_GT(x[i], x[i - 1]);
      }
    }
    EXPECT_NEAR(s, 1.0, 4e-15) << n;
    // integral_0^1 t^2k dt = 1/(2k + 1) for 2k <= 4n - 2; the next is missed.
    for (int k = 0; 2 * k <= 4 * n - 2; ++k) {
      double m = 0.0;
      for (int i = 0; i < n; ++i) m += w[i] * std::pow(x[i], 2 * k);
      EXPECT_NEAR(m, 1.0 / (2 * k + 1), 2e-15) << n << " t^" << 2 * k;
    }
    // t^4n is missed by the Gauss remainder of the 2n-point rule on (-1, 1),
    // 2^(4n+1) ((2n)!)^4 / ((4n + 1) ((4n)!)^2), halved for the mean over (0, 1).
    double m = 0.0;
    for (int i = 0; i < n; ++i) m += w[i] * std::pow(x[i], 4 * n);
    const double remainder =
        std::exp(4 * n * std::log(2.0) + 4 * std::lgamma(2 * n + 1.0) - 2 * std::lgamma(4 * n + 1.0)) / (4 * n + 1);
    EXPECT_NEAR(m, 1.0 / (4 * n + 1) - remainder, 2e-15) << n;
  }
}

// Every node and weight is the double nearest its value: the reference holds
// them to 40 digits (roots of P_2n in 80-digit arithmetic, made by
// tools/gen/generate.py), and strtod rounds those digits correctly. The next
// double either way is one unit in the last place off, 1e-17 to 1e-16.
TEST(Gauss, EveryNodeAndWeightIsCorrectlyRounded) {
  static_assert(gauss_legendre_reference::kMaxOrder == 30);
  double x[30], w[30];
  for (int n = 1; n <= 30; ++n) {
    ASSERT_EQ(gquad(x, w, n), n);
    const char* const* ref = gauss_legendre_reference::kNodesWeights + n * (n - 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(x[i], std::strtod(ref[2 * i], nullptr)) << 2 * n << " points, node " << i << " " << ref[2 * i];
      EXPECT_EQ(w[i], std::strtod(ref[2 * i + 1], nullptr)) << 2 * n << " points, weight " << i << " " << ref[2 * i + 1];
    }
  }
  // Two values known beside the generator's: the 2-point rule's node 1/sqrt(3)
  // = 0.57735026918962576450914878050195745564760... and the 6-point rule's
  // largest node 0.9324695142031520278123015544939946... (published tables).
  EXPECT_STREQ(gauss_legendre_reference::kNodesWeights[0], "5.773502691896257645091487805019574556476E-1");
  EXPECT_STREQ(gauss_legendre_reference::kNodesWeights[6 + 4], "9.324695142031520278123015544939946091348E-1");
}

TEST(Gauss, OrdersOutsideTheTable) {
  double x[2] = {-1, -1}, w[2] = {-1, -1};
  for (int n : {0, 31, -3}) {
    EXPECT_EQ(gquad(x, w, n), 0);
    EXPECT_EQ(x[0], -1.0);
    EXPECT_EQ(w[0], -1.0);
  }
}

}  // namespace
}  // namespace qv
