// Gradient-corrected correlation and the local C6 terms: reference values of
// ten figures, limits (PBE without gradient is PW92, polarised LYP vanishes,
// LYP's dilute limit), VV10's beta, and central differences of every block
// over the eight point-density variables.
#include "dft/xc/gradient_correlation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "dft/xc/local_correlation.hpp"
#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::Blocks;
using BlockForm = std::function<Blocks(const double*, int)>;

Blocks pbe(const double* r, double w, int order) {
  Blocks b;
  b.e[1] = corPBE(r, r + 4, b.v1[0], b.v1[1], b.v2aa, b.v2ab, w, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, order);
  return b;
}
Blocks lyp(const double* r, double w, int order) {
  Blocks b;
  b.e[1] = corLYP(r, r + 4, b.v1[0], b.v1[1], b.v2aa, b.v2ab, w, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, order);
  return b;
}
Blocks lyp0(const double* r, int order) {
  Blocks b;
  b.e[1] = corLYP0(r, r + 4, b.v1[0], b.v1[1], b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, order);
  return b;
}
Blocks vv1(const double* r, double p, int order) {
  Blocks b;
  b.e[2] = corVV1(r, r + 4, b.v1[0], b.v1[1], b.v2aa, b.v2ab, p, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb, order);
  return b;
}

const double kPoint[8] = {0.3, 0.05, -0.11, 0.07, 0.12, -0.03, 0.02, 0.09};

TEST(GradientCorrelation, ReferenceValues) {
  EXPECT_NEAR(pbe(kPoint, 1.0, 0).e[1], -0.02481645017, 6e-12);
  EXPECT_NEAR(lyp(kPoint, 1.0, 0).e[1], -0.01581926336, 6e-12);
}

TEST(GradientCorrelation, DerivativesAreCentralDifferences) {
  const double points[][8] = {
      {0.3, 0.05, -0.11, 0.07, 0.12, -0.03, 0.02, 0.09},        // the reference point
      {0.02, 0.01, 0.0, -0.02, 0.015, -0.005, 0.012, 0.0},      // gradient-dominated
      {1.5, 0.4, 0.2, -0.3, 1.4, -0.35, -0.2, 0.3},             // nearly cancelling gradients
      {0.08, 0.03, -0.02, 0.05, 2e-4, 1e-4, 0.0, -5e-5},        // strongly polarised
      {3e-6, 1e-6, -2e-6, 1e-6, 2e-6, 0.0, 1e-6, 1e-6},         // dilute (LYP's exponential cut)
  };
  const struct {
    const char* name;
    BlockForm f;
  } forms[] = {
      {"corPBE", [](const double* q, int o) { return pbe(q, 1.0, o); }},
      {"corPBE w", [](const double* q, int o) { return pbe(q, 0.81, o); }},
      {"corLYP", [](const double* q, int o) { return lyp(q, 1.0, o); }},
      {"corLYP w", [](const double* q, int o) { return lyp(q, 0.81, o); }},
      {"corLYP0", [](const double* q, int o) { return lyp0(q, o); }},
      {"corVV1", [](const double* q, int o) { return vv1(q, 4.0, o); }},
  };
  for (const auto& f : forms)
    for (const auto& r : points)
      for (int order = 1; order <= 3; ++order)
        xc_test::check_fd(r, f.f, order, std::string(f.name) + " rho_a " + std::to_string(r[0]), 1e-7);
}

TEST(GradientCorrelation, PbeLimits) {
  // Without gradient H = 0: PBE correlation is PW92; weight 0 keeps PW92 for any gradient.
  const double flat[8] = {0.3, 0, 0, 0, 0.12, 0, 0, 0};
  Blocks lsd;
  lsd.e[1] = corLSD(flat, flat + 4, lsd.v1[0], lsd.v1[1], lsd.v2aa, lsd.v2ab, 1.0, lsd.v2bb, nullptr, nullptr,
                    nullptr, nullptr, 0, 2);
  const Blocks p0 = pbe(flat, 1.0, 2), pw = pbe(kPoint, 0.0, 2);
  EXPECT_NEAR(p0.e[1], lsd.e[1], 1e-16);
  EXPECT_NEAR(pw.e[1], lsd.e[1], 1e-16);
  EXPECT_NEAR(p0.v2ab[0], lsd.v2ab[0], 1e-13);
  // The gradient entries of both spins are equal (E depends on |grad rho_a + grad rho_b|).
  const Blocks b = pbe(kPoint, 1.0, 3);
  for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(b.v1[0][i], b.v1[1][i]);
  for (int k = 4; k < 10; ++k) EXPECT_NEAR(b.v2aa[k], b.v2bb[k], 1e-14);
}

TEST(GradientCorrelation, LypPolarisedAndDilute) {
  double r[8] = {0.3, 0.05, -0.11, 0.07, 5e-11, 0.0, 0.0, 0.0};
  Blocks b = lyp(r, 1.0, 3);
  EXPECT_EQ(b.e[1], 0.0);
  EXPECT_EQ(b.v1[0][0], 0.0);
  EXPECT_EQ(b.v3aab[5], 0.0);
  EXPECT_EQ(lyp0(r, 3).e[1], 0.0);
  // rho = 1e-8: c rho^(-1/3) > 40, only -4a rho_a rho_b / (rho + d rho^(2/3)) remains.
  const double ra = 6e-9, rb = 4e-9, rho = ra + rb;
  const double dil[8] = {ra, 1e-9, 0, 0, rb, 0, 1e-9, 0};
  const double first = -0.19672 * ra * rb / (rho + 0.349 * std::cbrt(rho * rho));
  EXPECT_NEAR(lyp(dil, 1.0, 0).e[1], first, 1e-14 * std::fabs(first));
}

TEST(GradientCorrelation, LypZeroGradientIsLyp0) {
  const double flat[8] = {0.3, 0, 0, 0, 0.12, 0, 0, 0};
  const Blocks a = lyp(flat, 1.0, 3), b = lyp0(flat, 3);
  EXPECT_DOUBLE_EQ(a.e[1], b.e[1]);
  EXPECT_NEAR(a.v3abb[0], b.v3abb[0], 1e-12 * std::fabs(b.v3abb[0]));
}

TEST(LocalC6Terms, Vv10BetaAndVv1) {
  double v1a[4] = {}, v1b[4] = {};
  const double r[4] = {0.2, 0.1, 0, 0}, s[4] = {0.3, 0, 0, 0};
  const double e = corVV0(r, s, v1a, v1b, 1, 5.9);
  EXPECT_NEAR(v1a[0], 0.004970647266, 6e-13);
  EXPECT_EQ(v1a[0], v1b[0]);
  EXPECT_EQ(v1a[1], 0.0);
  EXPECT_NEAR(e, 0.5 * v1a[0], 1e-18);
  // K rho^(5/4) with K = 3^(7/4) pi^(5/4) / (2^(13/2) p^3).
  const double pt[8] = {0.2, 0, 0, 0, 0.3, 0, 0, 0};
  const double K = std::pow(3.0, 1.75) * std::pow(M_PI, 1.25) / (std::pow(2.0, 6.5) * 64.0);
  const Blocks b = vv1(pt, 4.0, 3);
  EXPECT_NEAR(b.e[2], K * std::pow(0.5, 1.25), 1e-16);
  EXPECT_NEAR(b.v3aab[0], K * 1.25 * 0.25 * -0.75 * std::pow(0.5, -1.75), 1e-13);
  EXPECT_EQ(b.v3aab[1], 0.0);
}

}  // namespace
}  // namespace qv
