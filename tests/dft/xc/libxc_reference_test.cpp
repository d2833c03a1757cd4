// The point evaluator against libxc (Debian libxc-dev 5.2.3), an
// independent implementation of the same published forms: energies and
// first and second derivatives, with libxc's derivatives in (rho, sigma)
// turned into derivatives in the Cartesian gradient components by a plain
// dense chain rule written here. Where the forms are the same the agreement
// is 1e-10 relative; where libxc keeps rounded constants the tolerance says
// so. Without libxc the comparisons are skipped; the published libxc values
// below run always.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "xc_blocks.hpp"

#ifdef QV_HAVE_LIBXC
#include <xc.h>
#endif

namespace qv::libxc_reference_test {
namespace {

using xc_test::Blocks;

Blocks eval(const double* r, const FunctionalDescriptor& f, int order) {
  Blocks b;
  double* higher[kGgaHigherCount] = {b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb};
  GGA(b.e, b.v1[0], b.v1[1], higher, r, r + 4, &f, order);
  return b;
}

// The reference point of alpha (0.3, 0.05, -0.11, 0.07) and beta (0.12, -0.03,
// 0.02, 0.09) and the defaults of the "dft" group (2^-17, 2^-14; 2^-16, 2^-13
// for the Becke and OPTX exchange codes), at which the damping is the identity.
const double kPoint[8] = {0.3, 0.05, -0.11, 0.07, 0.12, -0.03, 0.02, 0.09};

FunctionalDescriptor named(const char* name) {
  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  EXPECT_EQ(xcname(&f, name), 0) << name;
  const bool becke = f.xcode == 8 || f.xcode == 10;
  f.zero[0] = becke ? 1.52587890625e-05 : 7.62939453125e-06;
  f.zero[1] = becke ? 0.0001220703125 : 6.103515625e-05;
  return f;
}

// libxc 5.2.3 values at the reference point (exc times rho), ten figures.
TEST(LibxcValues, NamedFunctionalsAtTheReferencePoint) {
  const struct {
    const char* name;
    double e0, e1;
  } cases[] = {
      {"B3LYP", -0.1943101461, -0.0191516185}, {"BLYP", -0.2429913865, -0.0158192634},
      {"OLYP", -0.2544410941, -0.0158192634},  {"LSD", -0.2419543480, -0.0252576499},
      {"VWN", -0.2419543480, -0.0333579745},   {"AS(2.5)", -0.1605845260, 0.0},
  };
  for (const auto& c : cases) {
    const Blocks b = eval(kPoint, named(c.name), 1);
    EXPECT_NEAR(b.e[0], c.e0, 6e-11) << c.name;
    // libxc's VWN_RPA amplitude is 0.0310907: the scale to the exact one is
    // 1 + 2e-7, a shift of 8e-9 in the VWN3 energy; VWN alone shows it.
    EXPECT_NEAR(b.e[1], c.e1, std::string(c.name) == "VWN" ? 1e-8 : 6e-11) << c.name;
  }
  EXPECT_NEAR(eval(kPoint, named("B3LYP"), 1).v1[0][0], -0.7003596406, 2e-9);
}

#ifdef QV_HAVE_LIBXC

// Cartesian derivatives (8 variables) from libxc's partials in x = (rho_a,
// rho_b, s_aa, s_ab, s_bb) by the dense chain rule.
struct Dense {
  double e, d1[8], d2[8][8];
};

Dense cartesian(const double* r, double e, const double* E1, const double E2[5][5]) {
  const double* ga = r + 1;
  const double* gb = r + 5;
  double J[5][8] = {}, X[5][8][8] = {};
  J[0][0] = 1;
  J[1][4] = 1;
  for (int i = 0; i < 3; ++i) {
    J[2][1 + i] = 2 * ga[i];
    J[3][1 + i] = gb[i];
    J[3][5 + i] = ga[i];
    J[4][5 + i] = 2 * gb[i];
    X[2][1 + i][1 + i] = 2;
    X[3][1 + i][5 + i] = X[3][5 + i][1 + i] = 1;
    X[4][5 + i][5 + i] = 2;
  }
  Dense d{};
  d.e = e;
  for (int p = 0; p < 8; ++p) {
    for (int a = 0; a < 5; ++a) d.d1[p] += E1[a] * J[a][p];
    for (int q = 0; q < 8; ++q) {
      double s = 0;
      for (int a = 0; a < 5; ++a) {
        s += E1[a] * X[a][p][q];
        for (int b = 0; b < 5; ++b) s += E2[a][b] * J[a][p] * J[b][q];
      }
      d.d2[p][q] = s;
    }
  }
  return d;
}

// One libxc functional, spin-polarised, at the point r (scaled by s).
Dense libxc(int id, const std::vector<double>& params, const double* r, double s) {
  xc_func_type f;
  EXPECT_EQ(xc_func_init(&f, id, XC_POLARIZED), 0);
  if (!params.empty()) xc_func_set_ext_params(&f, params.data());
  const double rho[2] = {r[0], r[4]};
  const double sigma[3] = {r[1] * r[1] + r[2] * r[2] + r[3] * r[3], r[1] * r[5] + r[2] * r[6] + r[3] * r[7],
                           r[5] * r[5] + r[6] * r[6] + r[7] * r[7]};
  double zk = 0, vrho[2] = {}, vsigma[3] = {}, v2rho2[3] = {}, v2rhosigma[6] = {}, v2sigma2[6] = {};
  const bool gga = f.info->family != XC_FAMILY_LDA;
  if (gga)
    xc_gga_exc_vxc_fxc(&f, 1, rho, sigma, &zk, vrho, vsigma, v2rho2, v2rhosigma, v2sigma2);
  else
    xc_lda_exc_vxc_fxc(&f, 1, rho, &zk, vrho, v2rho2);
  xc_func_end(&f);
  const double E1[5] = {s * vrho[0], s * vrho[1], s * vsigma[0], s * vsigma[1], s * vsigma[2]};
  double E2[5][5] = {};
  E2[0][0] = v2rho2[0];
  E2[0][1] = E2[1][0] = v2rho2[1];
  E2[1][1] = v2rho2[2];
  for (int k = 0; k < 3; ++k) {
    E2[0][2 + k] = E2[2 + k][0] = v2rhosigma[k];
    E2[1][2 + k] = E2[2 + k][1] = v2rhosigma[3 + k];
  }
  const int sp[6][2] = {{2, 2}, {2, 3}, {2, 4}, {3, 3}, {3, 4}, {4, 4}};
  for (int k = 0; k < 6; ++k) E2[sp[k][0]][sp[k][1]] = E2[sp[k][1]][sp[k][0]] = v2sigma2[k];
  for (auto& row : E2)
    for (double& v : row) v *= s;
  return cartesian(r, s * zk * (rho[0] + rho[1]), E1, E2);
}

// A descriptor with one form and thresholds far below every density here,
// so that GGA hands the raw densities to the forms.
FunctionalDescriptor single(int xcode, int ccode) {
  FunctionalDescriptor f{};
  f.xcode = xcode;
  f.ccode = ccode;
  f.dft_frac = 1.0;
  f.zero[0] = 1e-12;
  f.rho_floor = kRhoFloor;
  f.level = 1;
  f.p[0] = f.p[1] = 0.0042;
  f.pw86[0] = 10.0 / 81;
  f.pw86[1] = 17.33;
  f.pw86[2] = 0.1634706085807311;
  f.range = 3.0;
  return f;
}

struct Case {
  const char* what;
  int id;
  std::vector<double> params;
  int xcode, ccode;
  double scale, tol, tol2;  // relative tolerance of energies and first, and of second derivatives
  bool equal_spins;         // compare only at points with rho_a = rho_b
};

constexpr double kAmplitude = 0.031090690869654894;  // (1 - ln 2) / pi^2
constexpr double kFpp0 = 1.7099209341613657;         // f''(0) = 8 / (9 (2^(4/3) - 2))

std::vector<Case> cases() {
  const std::vector<double> pw92 = {1, 1, 1, kAmplitude, kAmplitude / 2, 1 / (6 * M_PI * M_PI), 0.2137, 0.20548,
                                    0.11125, 7.5957, 14.1189, 10.357, 3.5876, 6.1977, 3.6231, 1.6382, 3.3662,
                                    0.88026, 0.49294, 0.62517, 0.49671, kFpp0};
  return {
      {"Slater", XC_LDA_X, {}, 1, 0, 1.0, 1e-10, 1e-10, false},
      {"Becke 88", XC_GGA_X_B88, {}, 8, 0, 1.0, 1e-10, 1e-10, false},
      {"OPTX", XC_GGA_X_OPTX, {}, 10, 0, 1.0, 1e-10, 1e-10, false},
      {"PBE exchange", XC_GGA_X_PBE, {}, 2, 0, 1.0, 1e-10, 1e-10, false},
      {"rPW86", XC_GGA_X_RPW86, {15.0 * 10.0 / 81, 17.33, 0.1634706085807311}, 5, 0, 1.0, 1e-10, 1e-10, false},
      {"attenuated Slater", XC_LDA_X_ERF, {1.0 / 3.0}, 16, 0, 1.0, 1e-10, 1e-10, false},
      {"LYP", XC_GGA_C_LYP, {}, 0, 4, 1.0, 1e-10, 1e-10, false},
      {"PW92", XC_LDA_C_PW, pw92, 0, 1, 1.0, 1e-10, 1e-10, false},
      // libxc's VWN forms carry A = 0.0310907 (VWN_RPA with the simple
      // interpolation): the scale is exact for VWN3, and for VWN5 at zeta = 0
      // except in the second derivatives, which see the spin stiffness.
      {"VWN3", XC_LDA_C_VWN_RPA, {}, 0, 2, kAmplitude / 0.0310907, 1e-10, 1e-10, false},
      {"VWN5", XC_LDA_C_VWN, {}, 0, 8, kAmplitude / 0.0310907, 1e-10, 1e-6, true},
      // libxc's PBE correlation keeps the rounded PW92 amplitudes (relative
      // 3e-7 apart from the exact ones); its mPBE has mu = 0.21951.
      {"PBE correlation", XC_GGA_C_PBE, {}, 0, 3, 1.0, 2e-7, 3e-6, false},
      {"mPBE exchange", XC_GGA_X_MPBE, {}, 4, 0, 1.0, 1e-4, 1e-4, false},
  };
}

const double kPoints[][8] = {
    {0.3, 0.05, -0.11, 0.07, 0.12, -0.03, 0.02, 0.09},
    {0.02, 0.01, 0.0, -0.02, 0.015, -0.005, 0.012, 0.0},
    {1.5, 0.4, 0.2, -0.3, 0.4, -0.35, -0.2, 0.3},
    {0.08, 0.03, -0.02, 0.05, 0.001, 1e-4, 0.0, -5e-4},
    {0.2, 0.1, -0.05, 0.02, 0.2, 0.1, -0.05, 0.02},
};

TEST(Libxc, EnergiesAndDerivativesAgree) {
  for (const Case& c : cases())
    for (const auto& r : kPoints) {
      if (c.equal_spins && r[0] != r[4]) continue;
      const Dense x = libxc(c.id, c.params, r, c.scale);
      const Blocks b = eval(r, single(c.xcode, c.ccode), 2);
      const std::string what = std::string(c.what) + " at rho_a " + std::to_string(r[0]);
      EXPECT_NEAR(b.e[0] + b.e[1], x.e, c.tol * std::fabs(x.e)) << what;
      // First derivatives: the energy's tolerance, or 5 times it where the
      // constants differ (their effect grows through the chain rule).
      double big1 = 0, big2 = 0;
      for (int p = 0; p < 8; ++p) {
        big1 = std::max(big1, std::fabs(x.d1[p]));
        for (int q = 0; q < 8; ++q) big2 = std::max(big2, std::fabs(x.d2[p][q]));
      }
      for (int p = 0; p < 8; ++p) {
        EXPECT_NEAR(b.d1(p), x.d1[p], (c.tol < 1e-9 ? 1.0 : 5.0) * c.tol * big1) << what << " d/d" << p;
        for (int q = 0; q < 8; ++q) EXPECT_NEAR(b.d2(p, q), x.d2[p][q], c.tol2 * big2) << what << " d2/d" << p << q;
      }
    }
}

// B3LYP of libxc is 0.08 Slater + 0.72 B88 + 0.19 VWN_RPA + 0.81 LYP beside
// 20 % exact exchange; the VWN part differs by its rounded amplitude only.
TEST(Libxc, B3lypAsAWhole) {
  const Dense x = libxc(XC_HYB_GGA_XC_B3LYP, {}, kPoint, 1.0);
  const Dense v = libxc(XC_LDA_C_VWN_RPA, {}, kPoint, 0.19 * (kAmplitude / 0.0310907 - 1.0));
  const Blocks b = eval(kPoint, named("B3LYP"), 2);
  EXPECT_NEAR(b.e[0] + b.e[1], x.e + v.e, 1e-10 * std::fabs(x.e));
  for (int p = 0; p < 8; ++p) {
    EXPECT_NEAR(b.d1(p), x.d1[p] + v.d1[p], 1e-10) << p;
    for (int q = 0; q < 8; ++q) EXPECT_NEAR(b.d2(p, q), x.d2[p][q] + v.d2[p][q], 1e-9) << p << " " << q;
  }
}

#else

TEST(Libxc, EnergiesAndDerivativesAgree) { GTEST_SKIP() << "libxc was not found when this test was built"; }

#endif

}  // namespace
}  // namespace qv::libxc_reference_test
