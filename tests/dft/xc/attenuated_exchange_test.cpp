// Attenuated local exchange: the attenuation factor against its closed form
// (at high precision from the formula and its published limits), continuity
// at the switch points, the two implementations against each other,
// reference values of ten figures, limits of the forms, and central
// differences of every derivative.
#include "dft/xc/attenuated_exchange.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dft/xc/exchange_forms.hpp"
#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::kCx;
const double kR[4] = {0.3, 0.05, -0.11, 0.07};

// Fsr from the closed form in long double (cancellation is mild below y = 3).
double fsr_reference(double y) {
  const long double Y = y, sp = 1.772453850905516027298167483341L;
  return static_cast<double>(1.0L - (4.0L * sp / 3.0L) * Y * std::erf(1.0L / Y) +
                             (2.0L / 3.0L) * Y * Y * (1.0L + (Y * Y - 2.0L) * std::expm1(-1.0L / (Y * Y))));
}

TEST(AttenuationFactor, ReferenceValuesAndClosedForm) {
  double f[4];
  const struct {
    double y, v;
  } refs[] = {{1.0 / 6.0, 0.6611625187288155}, {0.5, 0.27688275097422377}, {3.0, 0.012143137310042391}};
  for (const auto& c : refs) {
    fxerf(f, 0, c.y);
    EXPECT_NEAR(f[0], c.v, 4e-15) << "y " << c.y;
    hxerf(f, 0, 1.0 / c.y);
    EXPECT_NEAR(f[0], c.v, 4e-15) << "x " << 1.0 / c.y;
  }
  for (double y : {0.01, 0.2, 0.9, 2.0})
    for (auto fn : {fxerf}) {
      fn(f, 0, y);
      EXPECT_NEAR(f[0], fsr_reference(y), 2e-15) << y;
    }
  // Limits: Fsr(0) = 1 and Fsr -> 1/(9 y^2) for large y.
  fxerf(f, 0, 0.0);
  EXPECT_EQ(f[0], 1.0);
  fxerf(f, 0, 1e3);
  EXPECT_NEAR(f[0] * 9e6, 1.0, 1e-5);
}

TEST(AttenuationFactor, SwitchPointsAgreeOnBothSides) {
  // Value and derivatives just below and above each switch point; the full
  // formula loses digits to cancellation in the higher derivatives.
  auto check = [](void (*fn)(double*, int, double), double at, const char* what) {
    double lo[4], hi[4];
    fn(lo, 3, std::nextafter(at, 0.0));
    fn(hi, 3, at);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(lo[k], hi[k], 2e-13 * std::pow(10.0, k) * std::max(1.0, std::fabs(hi[k]))) << what << " derivative " << k;
  };
  check(fxerf, 1.0 / 6.0, "fxerf 1/6");
  check(fxerf, 3.0, "fxerf 3");
  check(hxerf, 0.25, "hxerf 0.25");
  check(hxerf, 6.0, "hxerf 6");
  // The regimes of hxerf on their own agree with each other where both hold.
  double a[4], b[4], c[4];
  hxerf0(a, 3, 0.3);
  hxerf1(b, 3, 0.3);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << k;
  hxerf1(b, 3, 7.5);
  hxerf2(c, 3, 7.5);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[k], c[k], 1e-15) << k;
  // fxerf(y) and hxerf(1/y) in value; derivatives by dy/dx = -1/x^2.
  for (double y : {0.05, 0.4, 1.7, 5.0}) {
    fxerf(a, 1, y);
    hxerf(b, 1, 1.0 / y);
    EXPECT_NEAR(a[0], b[0], 1e-13 * std::max(1e-2, a[0]));
    EXPECT_NEAR(a[1], -b[1] / (y * y), 1e-11 * std::fabs(a[1]));
  }
}

// Derivatives of a function of one variable against central differences.
template <class F>
void check_derivatives(F fn, double x, double h, double tol, const std::string& what) {
  double d[4];
  fn(d, 3, x);
  for (int k = 1; k <= 3; ++k) {
    double p[4], m[4], p2[4], m2[4];
    fn(p, 3, x + h);
    fn(m, 3, x - h);
    fn(p2, 3, x + 2 * h);
    fn(m2, 3, x - 2 * h);
    const double num = (m2[k - 1] - 8 * m[k - 1] + 8 * p[k - 1] - p2[k - 1]) / (12 * h);
    EXPECT_NEAR(d[k], num, tol * std::max(1.0, std::fabs(num))) << what << " derivative " << k;
  }
}

TEST(AttenuationFactor, DerivativesAreCentralDifferences) {
  for (double y : {0.05, 0.3, 1.0, 2.5, 4.0, 20.0})
    check_derivatives(fxerf, y, 1e-4 * y, 1e-8, "fxerf y " + std::to_string(y));
  for (double x : {0.05, 0.2, 0.7, 3.0, 9.0})
    check_derivatives(hxerf, x, 1e-4 * x, 1e-8, "hxerf x " + std::to_string(x));
  for (double rho : {1e-6, 0.02, 0.3, 5.0})
    check_derivatives([](double* o, int n, double r) { exerf(o, n, r, 3.0); }, rho, 1e-4 * rho, 2e-8,
                      "exerf rho " + std::to_string(rho));
}

using xc_test::check_spin_blocks;
using xc_test::run_spin;

const double kP804[32] = {0.804};
const double kP6[32] = {0.6};

TEST(AttenuatedForms, ReferenceValues) {
  EXPECT_NEAR(run_spin([](const double* r, double* a, double* b, double* c, int o) { return exSa(a, b, c, r, o, 3.0); },
                  kR, 0)
                  .e,
              -0.1365247632, 6e-11);
  EXPECT_NEAR(
      run_spin([](const double* r, double* a, double* b, double* c, int o) { return exPBEa0(a, b, c, r, kP804, o, 3.0); },
          kR, 0)
          .e,
      -0.1367626756, 6e-11);
}

TEST(AttenuatedForms, Limits) {
  // Very large L: no attenuation, exSa is Slater; L = 0 in exPBEa0 is PBE exchange.
  double v1[4] = {}, v2[10] = {}, v3[20] = {}, w1[4] = {}, w2[10] = {}, w3[20] = {};
  const double es = exS(kR, w1, w2, w3, 3);
  const double ea = exSa(v1, v2, v3, kR, 3, 1e9);
  EXPECT_NEAR(ea, es, 1e-9 * std::fabs(es));
  EXPECT_NEAR(v3[0], w3[0], 1e-8 * std::fabs(w3[0]));
  for (double rho : {1e-10, 1e-4, 0.3, 40.0}) {
    const double r[4] = {rho, 0.3 * rho, -0.2 * rho, 0.1 * rho};
    double a1[4] = {}, a2[10] = {}, a3[20] = {}, b1[4] = {}, b2[10] = {}, b3[20] = {};
    const double e0 = exPBEa0(a1, a2, a3, r, kP804, 3, 0.0), e1 = exPBE(r, b1, b2, b3, 3);
    EXPECT_NEAR(e0, e1, 1e-14 * std::fabs(e1)) << rho;
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(a3[k], b3[k], 1e-11 * std::fabs(b3[0]) + 1e-300) << rho << " " << k;
  }
  // Below 1e-10 exPBEa0 writes nothing; at order 0 exSa writes nothing.
  double z1[4] = {7, 7, 7, 7};
  const double tiny[4] = {5e-11, 1e-12, 0, 0};
  EXPECT_EQ(exPBEa0(z1, nullptr, nullptr, tiny, kP804, 1, 3.0), 0.0);
  EXPECT_EQ(z1[0], 7.0);
  EXPECT_NE(exSa(z1, nullptr, nullptr, kR, 0, 3.0), 0.0);
  EXPECT_EQ(z1[0], 7.0);
}

TEST(AttenuatedForms, PbeFactor) {
  // F = 1 + kappa - kappa / (1 + mu s^2 / kappa) with kappa = p(1), 0.804 without p.
  double F[10], G[10];
  const double rho = 0.3, sigma = 0.03;
  const double s2 = 0.01645530784602056 * sigma / std::pow(rho, 8.0 / 3.0);
  fxPBE(F, nullptr, 0, rho, sigma);
  fxPBE(G, kP6, 0, rho, sigma);
  EXPECT_NEAR(F[0], 1.804 - 0.804 / (1 + 0.2195149727645171 * s2 / 0.804), 1e-15);
  EXPECT_NEAR(G[0], 1.6 - 0.6 / (1 + 0.2195149727645171 * s2 / 0.6), 1e-15);
}

TEST(AttenuatedForms, DerivativesAreCentralDifferences) {
  const double points[][4] = {{0.3, 0.05, -0.11, 0.07}, {2e-3, 1e-3, 0.0, -2e-3}, {4.0, 0.5, 1.0, 0.0}};
  for (const auto& r : points) {
    check_spin_blocks([](const double* q, double* a, double* b, double* c, int o) { return exSa(a, b, c, q, o, 3.0); }, r,
                 "exSa");
    for (double L : {0.0, 0.7, 3.0})
      check_spin_blocks(
          [L](const double* q, double* a, double* b, double* c, int o) { return exPBEa0(a, b, c, q, kP6, o, L); }, r,
          "exPBEa0 L " + std::to_string(L));
  }
}

}  // namespace
}  // namespace qv
