// Local correlation: the ten-figure reference values of the three
// parametrisations, closed-form limits (PW92's high-density slope and
// polarised end, spin symmetry), the VWN formula against its published form,
// and central differences of every derivative.
#include "dft/xc/local_correlation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::Blocks;

Blocks lsd(const double* r, int selector, double w, int order) {
  Blocks b;
  b.e[1] = corLSD(r, r + 4, b.v1[0], b.v1[1], b.v2aa, b.v2ab, w, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, selector,
                  order);
  return b;
}

struct Reference {
  double ra, rb;
  int selector;
  double e, v1a, v1b;
};

// Reference values of ten figures for weight 1.
const Reference kReferences[] = {
    {0.5, 0.5, 0, -0.07120005111, -0.07945689828, -0.07945689828},
    {0.5, 0.5, 1, -0.09180039561, -0.1007350005, -0.1007350005},
    {0.5, 0.5, 2, -0.07159259128, -0.0799383597, -0.0799383597},
    {0.7, 0.3, 0, -0.06735147558, -0.06334419562, -0.1029006474},
    {0.7, 0.3, 1, -0.08719629328, -0.08151848264, -0.1283101675},
    {0.7, 0.3, 2, -0.06776702379, -0.06388812761, -0.1032565361},
    {0.7, 0.3, 5, -0.06776702379, -0.06388812761, -0.1032565361},  // any selector > 1 is VWN5
};

TEST(CorLSD, ReferenceValues) {
  for (const Reference& c : kReferences) {
    const double r[8] = {c.ra, 0.1, -0.2, 0.3, c.rb, 0.2, 0.0, -0.1};
    const Blocks b = lsd(r, c.selector, 1.0, 1);
    const std::string what = "selector " + std::to_string(c.selector) + " rho_a " + std::to_string(c.ra);
    EXPECT_NEAR(b.e[1], c.e, 6e-11) << what;
    EXPECT_NEAR(b.v1[0][0], c.v1a, 6e-11) << what;
    EXPECT_NEAR(b.v1[1][0], c.v1b, 6e-11) << what;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(b.v1[0][i], 0.0) << "gradient entries stay untouched";
  }
}

TEST(CorLSD, WeightOrderAndEqualSpins) {
  const double r[8] = {0.2, 0, 0, 0, 0.2, 0, 0, 0};
  for (int s : {0, 1, 2}) {
    const Blocks b0 = lsd(r, s, 1.0, 0), b3 = lsd(r, s, 1.0, 3), w = lsd(r, s, 0.3, 3), z = lsd(r, s, 0.0, 3);
    EXPECT_EQ(b0.v1[0][0], 0.0) << "order 0 writes no block";
    EXPECT_NEAR(w.e[1], 0.3 * b3.e[1], 1e-16);
    EXPECT_NEAR(w.v2ab[0], 0.3 * b3.v2ab[0], 1e-15);
    EXPECT_EQ(z.e[1], 0.0);
    EXPECT_EQ(z.v3aab[0], 0.0);
    EXPECT_NEAR(b3.v1[0][0], b3.v1[1][0], 1e-15);
    EXPECT_NEAR(b3.v2aa[0], b3.v2bb[0], 1e-14);
    EXPECT_NEAR(b3.v3aab[0], b3.v3abb[0], 1e-12);
  }
}

TEST(CorLSD, DerivativesAreCentralDifferences) {
  // Ordinary, strongly polarised and dilute points.
  const double points[][8] = {{0.31, 0, 0, 0, 0.17, 0, 0, 0},
                              {0.12, 0, 0, 0, 0.002, 0, 0, 0},
                              {2e-4, 0, 0, 0, 7e-5, 0, 0, 0},
                              {3.0, 0, 0, 0, 2.5, 0, 0, 0}};
  for (int s : {0, 1, 2})
    for (const auto& r : points)
      for (int order = 1; order <= 3; ++order)
        xc_test::check_fd(
            r, [&](const double* q, int o) { return lsd(q, s, 0.7, o); }, order,
            "selector " + std::to_string(s) + " rho " + std::to_string(r[0]), 1e-7);
}

// eps and its (rs, zeta) partials of one parametrisation.
using Param = double (*)(double*, double*, double*, double*, double*, double*, double, double, double*, double*,
                         double*, int);
struct Partials {
  double v[10];
};
Partials partials(Param f, double rs, double z, int order) {
  Partials p{};
  p.v[0] = f(&p.v[1], &p.v[2], &p.v[3], &p.v[4], &p.v[5], &p.v[6], rs, z, &p.v[7], &p.v[8], &p.v[9], order);
  return p;
}

TEST(LocalParametrisations, PartialsAreCentralDifferences) {
  // (value slot, differentiated variable 0 rs / 1 zeta, derivative slot).
  const int chain[][3] = {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {1, 1, 4}, {2, 1, 5},
                          {3, 0, 6}, {3, 1, 7}, {4, 1, 8}, {5, 1, 9}};
  for (Param f : {EcLSD, EcVWN3, EcVWN5})
    for (double rs : {0.05, 1.3, 7.0})
      for (double z : {0.0, 0.4, -0.85}) {
        const Partials a = partials(f, rs, z, 3);
        for (const auto& c : chain) {
          const double h = 1e-4 * (c[1] == 0 ? rs : 1.0);
          auto at = [&](double t) { return partials(f, rs + (c[1] == 0 ? t : 0), z + (c[1] == 1 ? t : 0), 3).v[c[0]]; };
          const double d = (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
          EXPECT_NEAR(a.v[c[2]], d, 2e-8 * std::max(1.0, std::fabs(d))) << "rs " << rs << " zeta " << z;
        }
      }
}

TEST(LocalParametrisations, SpinSymmetryAndPolarisedEnd) {
  for (Param f : {EcLSD, EcVWN3, EcVWN5}) {
    const Partials p = partials(f, 2.0, 0.3, 3), m = partials(f, 2.0, -0.3, 3);
    EXPECT_NEAR(p.v[0], m.v[0], 1e-16);
    EXPECT_NEAR(p.v[2], -m.v[2], 1e-15);  // odd in zeta
    EXPECT_NEAR(p.v[9], -m.v[9], 1e-12);
  }
  // PW92 at zeta = 1 is its ferromagnetic G; at zeta = 0 the paramagnetic one.
  double g1, g2, g3;
  const double ferro = Gcor(&g1, &g2, &g3, 0, 2.0, 0.015545345434827447, 0.20548, 14.1189, 6.1977, 3.3662, 0.62517);
  const double para = Gcor(&g1, &g2, &g3, 0, 2.0, 0.031090690869654894, 0.2137, 7.5957, 3.5876, 1.6382, 0.49294);
  EXPECT_NEAR(partials(EcLSD, 2.0, 1.0, 0).v[0], ferro, 1e-15);
  EXPECT_EQ(partials(EcLSD, 2.0, 0.0, 0).v[0], para);
}

TEST(LocalParametrisations, HighDensitySlopeIsTheGellMannBruecknerCoefficient) {
  // eps -> A ln rs + C as rs -> 0 (A = (1 - ln 2)/pi^2): rs d eps/drs -> A.
  for (Param f : {EcLSD, EcVWN3, EcVWN5}) {
    const Partials p = partials(f, 1e-8, 0.0, 1);
    EXPECT_NEAR(1e-8 * p.v[1], 0.031090690869654894, 2e-4);
  }
}

TEST(VwnFormula, EqualsThePublishedForm) {
  // A {ln(x^2/X) + (2b/Q) atan(Q/(2x+b)) - (b x0/X(x0)) [ln((x-x0)^2/X) + (2(b+2x0)/Q) atan(Q/(2x+b))]}.
  const double A = 0.031090690869654894, b = 3.72744, c = 12.9352, x0 = -0.10498;
  for (double rs : {0.01, 1.0, 25.0}) {
    const double x = std::sqrt(rs), X = x * x + b * x + c, X0 = x0 * x0 + b * x0 + c, Q = std::sqrt(4 * c - b * b);
    const double at = std::atan(Q / (2 * x + b));
    const double ref = A * (std::log(x * x / X) + 2 * b / Q * at -
                            b * x0 / X0 * (std::log((x - x0) * (x - x0) / X) + 2 * (b + 2 * x0) / Q * at));
    double out[4];
    ec1vwn(out, 0, rs, A, b, c, x0);
    EXPECT_NEAR(out[0], ref, 1e-15);
  }
}

TEST(VwnFormula, CheckRoutinePrintsSmallDifferences) {
  testing::internal::CaptureStdout();
  test_ec1vwn(1.7, 0.031090690869654894, 13.072, 42.7198, -0.409286);
  const std::string out = testing::internal::GetCapturedStdout();
  double a[3], d[3];
  ASSERT_EQ(std::sscanf(out.c_str(), "e1=%lf, %lf\ne2=%lf, %lf\ne3=%lf, %lf", &a[0], &d[0], &a[1], &d[1], &a[2], &d[2]),
            6)
      << out;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(a[k], 0.0);
    EXPECT_LT(std::fabs(d[k]), 1e-8) << out;
  }
}

}  // namespace
}  // namespace qv
