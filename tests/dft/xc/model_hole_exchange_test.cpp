// Model-hole attenuated exchange: reference values of ten figures, the
// unattenuated limits (PBE and RPBE-type factors), full attenuation, the
// hole parameter against its cubic, the series near S = 0 against the direct
// formulas, thresholds, and central differences of every partial and block.
#include "dft/xc/model_hole_exchange.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::check_spin_blocks;
using xc_test::run_spin;

const double kR[4] = {0.3, 0.05, -0.11, 0.07};
constexpr double kMuL = 0.2195149727577023, kKappa = 0.804, kZeta = 2.1499282767801375;
constexpr double kMuA = 0.2195149727645171, kD = 1.224632142008579;

double fpbe(double S, double mu) { return 1 + kKappa - kKappa / (1 + mu * S / kKappa); }
double frpbe(double S, double mu) { return 1 + kKappa * (1 - std::exp(-mu * S / kKappa)); }

auto la(int variant, double L) {
  return [variant, L](const double* r, double* a, double* b, double* c, int o) { return exLa(a, b, c, r, variant, o, L); };
}
auto pa(double L) {
  return [L](const double* r, double* a, double* b, double* c, int o) { return exPBEa(a, b, c, r, o, L); };
}

TEST(ModelHoleExchange, ReferenceValues) {
  EXPECT_NEAR(run_spin(pa(3.0), kR, 0).e, -0.1368326037, 6e-11);
  EXPECT_NEAR(run_spin(la(0, 3.0), kR, 0).e, -0.1367800629, 6e-11);
  EXPECT_NEAR(run_spin(la(1, 3.0), kR, 0).e, -0.1367804055, 6e-11);
}

TEST(ModelHoleExchange, UnattenuatedLimitsAreTheTargetFactors) {
  double out[10];
  for (double S : {0.0, 0.01, 0.5, 3.0, 40.0}) {
    fxaerf(out, 0, S, 0.0, kMuA, kKappa, kD);
    EXPECT_NEAR(-out[0], fpbe(S, kMuA), 1e-14) << S;
    fxserf(out, 0, 0, 1e7, S, kMuL, kKappa, kZeta);
    EXPECT_NEAR(out[0], fpbe(S, kMuL), 1e-6) << S;
    fxserf(out, 1, 0, 1e7, S, kMuL, kKappa, kZeta);
    EXPECT_NEAR(out[0], frpbe(S, kMuL), 1e-6) << S;
    fxserf(out, 0, 0, 1e-8, S, kMuL, kKappa, kZeta);
    EXPECT_NEAR(out[0], 0.0, 1e-15) << "full attenuation";
  }
}

TEST(ModelHoleExchange, HoleParameterSolvesItsCubic) {
  const double c = 8 * std::sqrt(M_PI) / 9;
  const struct {
    double X, lambda;
  } cases[] = {{0.804, 1.1066}, {0.1021, 0.5357}};
  for (const auto& k : cases) {
    double l[4];
    af3x(l, 3, k.X);
    EXPECT_NEAR(l[0], k.lambda, 6e-5);
    EXPECT_NEAR(c * l[0] * l[0] * l[0] - (1 + k.X) * l[0] * l[0] + 2.0 / 27, 0.0, 1e-15);
  }
  // U(x -> infinity) = 2/(27 l^2) + (8 sqrt(pi)/9) l, the target 1 + X.
  double l[4], U[10];
  af3x(l, 0, 0.5);
  hxu01a(U, 0, 1e8, l[0]);
  EXPECT_NEAR(U[0], 1.5, 1e-7);  // approached as 1/x
  // And U ~ x^2/9 for small x, as Fsr.
  hxu01a(U, 0, 1e-4, l[0]);
  EXPECT_NEAR(U[0] / 1e-8, 1.0 / 9, 1e-6);
}

TEST(ModelHoleExchange, SeriesMeetsDirectFormulas) {
  double X[4], W[4], X0[4], W0[4];
  for (int variant : {0, 1}) {
    // g = zeta S = 0.25 and w = mu S / kappa = 0.25: the two switch points.
    for (double S : {0.25 / kZeta, 0.25 * kKappa / kMuL}) {
      f1wx(X, W, variant, S, kMuL, kKappa, kZeta);
      f1wx_0(X0, W0, variant, S, kMuL, kKappa, kZeta);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(X[k], X0[k], 1e-12 * std::max(1.0, std::fabs(X0[k]))) << k;
      f1wx(X, W, variant, std::nextafter(S, 0.0), kMuL, kKappa, kZeta);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(X[k], X0[k], 1e-12 * std::max(1.0, std::fabs(X0[k]))) << k;
    }
    // X(0) = mu / zeta, X -> kappa for large S.
    f1wx(X, W, variant, 0.0, kMuL, kKappa, kZeta);
    EXPECT_NEAR(X[0], kMuL / kZeta, 1e-15);
    f1wx(X, W, variant, 1e7, kMuL, kKappa, kZeta);
    EXPECT_NEAR(X[0], kKappa, 1e-6);
  }
}

// Derivatives of functions of one variable: out[0 .. 3].
template <class F>
void check1(F fn, double x, double h, const std::string& what) {
  double d[4];
  fn(d, x);
  for (int k = 1; k <= 3; ++k) {
    double p[4], m[4], p2[4], m2[4];
    fn(p, x + h);
    fn(m, x - h);
    fn(p2, x + 2 * h);
    fn(m2, x - 2 * h);
    const double num = (m2[k - 1] - 8 * m[k - 1] + 8 * p[k - 1] - p2[k - 1]) / (12 * h);
    EXPECT_NEAR(d[k], num, 1e-8 * std::max(1.0, std::fabs(num))) << what << " derivative " << k;
  }
}

// Partials of functions of two variables in the ten-slot order.
template <class F>
void check2(F fn, double u, double v, double hu, double hv, const std::string& what) {
  // Slot of the derivative of slot k along variable 0 / 1 (first and second orders).
  const int up[6][2] = {{1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8}, {8, 9}};
  double d[10];
  fn(d, u, v);
  double big = 0;
  for (double x : d) big = std::max(big, std::fabs(x));
  for (int k = 0; k < 6; ++k)
    for (int w = 0; w < 2; ++w) {
      const double h = w ? hv : hu;
      auto at = [&](double t) {
        double o[10];
        fn(o, u + (w ? 0 : t), v + (w ? t : 0));
        return o[k];
      };
      const double num = (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
      EXPECT_NEAR(d[up[k][w]], num, 1e-7 * big) << what << " slot " << up[k][w] << " from " << k;
    }
}

TEST(ModelHoleExchange, PartialsAreCentralDifferences) {
  for (double X : {0.11, 0.4, 0.8}) check1([](double* o, double x) { af3x(o, 3, x); }, X, 1e-4, "af3x");
  for (double z : {0.0, 0.3, 2.0, 30.0}) {
    check1([](double* o, double x) { double w[4]; hxv01a(o, w, 3, x); }, z, 1e-4 * std::max(1.0, z), "V0");
    check1([](double* o, double x) { double w[4]; hxv01a(w, o, 3, x); }, z, 1e-4 * std::max(1.0, z), "V1");
  }
  for (int variant : {0, 1})
    for (double S : {0.01, 0.1, 0.2, 2.0, 30.0}) {
      check1([variant](double* o, double s) { double w[4]; f1wx(o, w, variant, s, kMuL, kKappa, kZeta); }, S,
             1e-4 * S, "X");
      check1([variant](double* o, double s) { double w[4]; f1wx(w, o, variant, s, kMuL, kKappa, kZeta); }, S,
             1e-4 * S, "W");
    }
  for (double x : {0.1, 1.0, 4.0})
    for (double l : {0.6, 1.1}) check2([](double* o, double a, double b) { hxu01a(o, 3, a, b); }, x, l, 1e-4 * x, 1e-4, "U");
  for (int variant : {0, 1})
    for (double x : {0.1, 1.2, 8.0})
      for (double S : {0.05, 0.8, 10.0})
        check2([variant](double* o, double a, double b) { fxserf(o, variant, 3, a, b, kMuL, kKappa, kZeta); }, x, S,
               1e-4 * x, 1e-4 * S, "fxserf");
  for (double y : {0.0, 0.1, 0.5, 2.0, 5.0})
    for (double S : {0.05, 0.8, 10.0})
      check2([](double* o, double a, double b) { fxaerf(o, 3, b, a, kMuA, kKappa, kD); }, y, S,
             1e-4 * std::max(y, 0.05), 1e-4 * S, "fxaerf");
}

TEST(ModelHoleExchange, BlocksAreCentralDifferences) {
  const double points[][4] = {{0.3, 0.05, -0.11, 0.07}, {2e-3, 1e-3, 0.0, -2e-3}, {4.0, 0.5, 1.0, 0.0}};
  for (const auto& r : points) {
    check_spin_blocks(pa(3.0), r, "exPBEa");
    check_spin_blocks(pa(0.4), r, "exPBEa L 0.4");
    check_spin_blocks(la(0, 3.0), r, "exLa 0");
    check_spin_blocks(la(1, 0.5), r, "exLa 1");
  }
}

TEST(ModelHoleExchange, Thresholds) {
  double v1[4] = {7, 7, 7, 7};
  const double a[4] = {1e-10, 1e-11, 0, 0}, b[4] = {5e-11, 1e-11, 0, 0};
  EXPECT_EQ(exLa(v1, nullptr, nullptr, a, 0, 1, 3.0), 0.0);
  EXPECT_EQ(exPBEa(v1, nullptr, nullptr, b, 1, 3.0), 0.0);
  EXPECT_EQ(v1[0], 7.0);
  EXPECT_NE(exPBEa(v1, nullptr, nullptr, a, 1, 3.0), 0.0);
}

}  // namespace
}  // namespace qv
