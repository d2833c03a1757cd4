// The point evaluator GGA: its blocks are the derivatives of e[0] + e[1] +
// e[2] as one function of the eight point-density variables (central
// differences), exchange weighting, spin symmetry, damping modes, and the
// stops for forms that are not built.
#include "dft/xc/point_evaluator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/stop_expect.hpp"
#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::kCx;

using xc_test::Blocks;

Blocks eval(const double* r, const FunctionalDescriptor& f, int order) {
  Blocks b;
  double* higher[kGgaHigherCount] = {b.v2aa, b.v2ab, b.v2bb, b.v3aaa, b.v3aab, b.v3abb, b.v3bbb};
  GGA(b.e, b.v1[0], b.v1[1], higher, r, r + 4, &f, order);
  return b;
}

FunctionalDescriptor descriptor(int xcode, double zero0, double zero1, double frac) {
  FunctionalDescriptor f{};
  f.xcode = xcode;
  f.dft_frac = frac;
  f.hf_frac = 1.0 - frac;
  f.zero[0] = zero0;
  f.zero[1] = zero1;
  f.rho_floor = kRhoFloor;
  f.level = 1;
  if (xcode == 8) f.p[0] = 0.00378, f.p[1] = 0.0042;
  if (xcode == 5) f.pw86[0] = 10.0 / 81, f.pw86[1] = 17.33, f.pw86[2] = 0.1634706085807311;
  if (xcode == 12 || xcode == 17) f.p[0] = 0.804;
  if (xcode >= 16) f.range = 3.0;
  return f;
}

void check_fd(const double* r, const FunctionalDescriptor& f, int order, const std::string& what) {
  xc_test::check_fd(r, [&](const double* q, int o) { return eval(q, f, o); }, order, what);
}

struct Point {
  const char* what;
  double r[8];
};

// Points: ordinary densities, densities inside the damping zone of the
// thresholds used below, one spin nearly empty, a zero gradient component.
const Point kPoints[] = {
    {"moderate", {0.31, 0.05, -0.11, 0.07, 0.17, -0.02, 0.06, 0.09}},
    {"damped", {0.08, 0.03, -0.02, 0.05, 0.03, 0.01, 0.02, -0.015}},
    {"polarised", {0.12, 0.04, 0.01, -0.03, 0.004, 0.001, -0.002, 0.0015}},
    {"flat x", {0.2, 0.0, 0.09, -0.04, 0.15, 0.0, -0.03, 0.05}},
};

struct Mode {
  const char* what;
  double zero0, zero1, frac;
};

// Thresholds comparable to the densities so that D, G and the polarisation
// dependence of T all act; one-spin and two-spin modes, dft_frac 1 and 0.8.
const Mode kModes[] = {
    {"one-spin", 0.05, 0.0, 1.0},
    {"two-spin", 0.05, 0.08, 1.0},
    {"one-spin frac", 0.05, -1.0, 0.8},
    {"two-spin frac", 0.04, 0.1, 0.72},
};

// Every exchange code with a form; the attenuated ones with range 3 bohr.
constexpr int kExchangeCodes[] = {1, 2, 4, 5, 8, 9, 10, 12, 13, 16, 17, 18, 32, 33};

TEST(GGA, FirstDerivativesAreCentralDifferencesOfTheEnergies) {
  for (int xcode : kExchangeCodes)
    for (const Mode& m : kModes)
      for (const Point& p : kPoints) {
        const std::string what = std::string(m.what) + " " + p.what + " xcode " + std::to_string(xcode);
        check_fd(p.r, descriptor(xcode, m.zero0, m.zero1, m.frac), 1, what.c_str());
      }
}

TEST(GGA, SecondAndThirdDerivativesAreCentralDifferencesOfTheLowerBlocks) {
  for (int xcode : kExchangeCodes)
    for (const Mode& m : kModes)
      for (const Point& p : kPoints) {
        const std::string what = std::string(m.what) + " " + p.what + " xcode " + std::to_string(xcode);
        const FunctionalDescriptor f = descriptor(xcode, m.zero0, m.zero1, m.frac);
        check_fd(p.r, f, 2, what.c_str());
        check_fd(p.r, f, 3, what.c_str());
      }
}

// Default thresholds (2^-17, 2^-14) with densities of their size, where the
// tail of a molecule lies.
TEST(GGA, DerivativesAtTailDensitiesWithDefaultThresholds) {
  const double r[8] = {2e-5, 1e-6, -3e-6, 2e-6, 6e-6, 4e-7, 1e-6, -5e-7};
  for (int xcode : {1, 8}) {
    const FunctionalDescriptor f = descriptor(xcode, 7.62939453125e-06, 6.103515625e-05, 1.0);
    for (int order = 1; order <= 3; ++order) check_fd(r, f, order, "tail");
  }
}

TEST(GGA, OrderZeroWritesOnlyTheEnergies) {
  const FunctionalDescriptor f = descriptor(8, 0.05, 0.08, 0.8);
  double e[3] = {7, 7, 7};
  GGA(e, nullptr, nullptr, nullptr, kPoints[0].r, kPoints[0].r + 4, &f, 0);
  EXPECT_LT(e[0], 0.0);
  EXPECT_EQ(e[1], 0.0);
  EXPECT_EQ(e[2], 0.0);
  // Order 1 leaves the higher blocks alone (null) and agrees on the energies.
  double e1[3], va[4], vb[4];
  GGA(e1, va, vb, nullptr, kPoints[0].r, kPoints[0].r + 4, &f, 1);
  EXPECT_EQ(e1[0], e[0]);
}

// Slater exchange of an undamped point: e[0] = -Cx (rho_a^(4/3) + rho_b^(4/3))
// times dft_frac, and the first derivatives -(4/3) Cx rho^(1/3) dft_frac.
TEST(GGA, ExchangeIsWeightedByDftFrac) {
  const double r[8] = {0.5, 0.1, 0.2, 0.3, 0.25, -0.1, 0.0, 0.2};
  for (double frac : {1.0, 0.8}) {
    const FunctionalDescriptor f = descriptor(1, 1e-6, 2e-6, frac);
    const Blocks b = eval(r, f, 3);
    EXPECT_NEAR(b.e[0], -frac * kCx * (std::pow(0.5, 4.0 / 3) + std::pow(0.25, 4.0 / 3)), 1e-14);
    EXPECT_NEAR(b.v1[0][0], -frac * 4.0 / 3 * kCx * std::cbrt(0.5), 1e-13);
    EXPECT_NEAR(b.v1[1][0], -frac * 4.0 / 3 * kCx * std::cbrt(0.25), 1e-13);
    EXPECT_NEAR(b.v2aa[0], -frac * 4.0 / 9 * kCx / std::cbrt(0.25), 1e-12);
    EXPECT_NEAR(b.v3bbb[0], frac * 8.0 / 27 * kCx / (0.25 * std::cbrt(0.0625)), 1e-11);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(b.v1[0][i], 0.0);
  }
  // The Becke form scales as a whole.
  const Blocks one = eval(kPoints[1].r, descriptor(8, 0.05, 0.08, 1.0), 3);
  const Blocks w = eval(kPoints[1].r, descriptor(8, 0.05, 0.08, 0.8), 3);
  EXPECT_NEAR(w.e[0], 0.8 * one.e[0], 1e-15);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(w.d1(i), 0.8 * one.d1(i), 1e-14);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(w.d2(i, j), 0.8 * one.d2(i, j), 1e-13 * std::fabs(one.d2(i, j)) + 1e-15);
  }
}

TEST(GGA, CodesWithoutFormContributeNothing) {
  for (int xcode : {0, 3, 7, 128}) {
    const Blocks b = eval(kPoints[0].r, descriptor(xcode, 0.05, 0.08, 1.0), 3);
    EXPECT_EQ(b.e[0], 0.0);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(b.d1(i), 0.0);
      for (int j = 0; j < 8; ++j) EXPECT_EQ(b.d2(i, j), 0.0);
    }
  }
}

// Both densities zero: the forms see D = rho_floor and no gradient.
TEST(GGA, EmptyPointSeesTheFloor) {
  const double r[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (double zero1 : {0.0, 6.103515625e-05}) {
    const Blocks b = eval(r, descriptor(1, 7.62939453125e-06, zero1, 1.0), 1);
    EXPECT_NEAR(b.e[0], -2 * kCx * std::pow(kRhoFloor, 4.0 / 3), 1e-14 * 1.6e-20);
    // dE/drho = E_D D' with D' = 0 at rho = 0.
    EXPECT_EQ(b.v1[0][0], 0.0);
  }
}

TEST(GGA, EqualSpinsGiveEqualBlocks) {
  const double r[8] = {0.11, 0.02, -0.04, 0.03, 0.11, 0.02, -0.04, 0.03};
  for (const Mode& m : kModes) {
    const Blocks b = eval(r, descriptor(8, m.zero0, m.zero1, m.frac), 3);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(b.d1(i), b.d1(4 + i)) << m.what;
      for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(b.d2(i, j), b.d2(4 + i, 4 + j)) << m.what;
        EXPECT_NEAR(b.d2(i, 4 + j), b.d2(j, 4 + i), 1e-15 * std::fabs(b.d2(i, 4 + j)) + 1e-300) << m.what;
        for (int k = 0; k < 4; ++k)
          EXPECT_NEAR(b.d3(i, j, k), b.d3(4 + i, 4 + j, 4 + k), 1e-12 * std::fabs(b.d3(i, j, k)));
      }
    }
  }
}

// With zero[1] = 0 the damping of one spin ignores the other: exchange alone
// then gives alpha blocks independent of the beta density and no mixed terms.
TEST(GGA, OneSpinModeHasNoCrossTerms) {
  double r[8] = {0.08, 0.03, -0.02, 0.05, 0.03, 0.01, 0.02, -0.015};
  const FunctionalDescriptor f = descriptor(8, 0.05, 0.0, 1.0);
  const Blocks b = eval(r, f, 3);
  r[4] = 0.06;
  r[6] = -0.03;
  const Blocks c = eval(r, f, 3);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.d1(i), c.d1(i));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.d2(i, 4 + j), 0.0);
  }
  for (int n = 0; n < 10; ++n) EXPECT_EQ(b.v2aa[n], c.v2aa[n]);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(b.v3aab[n], 0.0);
}

TEST(GGADeathTest, OrderOutsideZeroToThreeStops) {
  const double* r = kPoints[0].r;
  double e[3];
  const FunctionalDescriptor f = descriptor(2, 0.05, 0.08, 1.0);
  QV_EXPECT_STOP(GGA(e, nullptr, nullptr, nullptr, r, r + 4, &f, 4), " GGA: derivative order 4 is not 0 to 3");
  QV_EXPECT_STOP(GGA(e, nullptr, nullptr, nullptr, r, r + 4, &f, -1), " GGA: derivative order -1 is not 0 to 3");
}

// Correlation codes that the tables do not list add nothing.
TEST(GGA, UnlistedCorrelationCodeAddsNothing) {
  FunctionalDescriptor f = descriptor(1, 0.05, 0.08, 1.0);
  f.ccode = 11;
  const Blocks b = eval(kPoints[0].r, f, 1);
  EXPECT_EQ(b.e[1], 0.0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Every correlation code, alone and beside an exchange form, in both damping
// modes; the weight p(3) of codes 5 to 7 away from 1.
TEST(GGA, CorrelationBlocksAreCentralDifferences) {
  for (int ccode = 1; ccode <= 9; ++ccode)
    for (int m : {0, 1}) {
      FunctionalDescriptor f = descriptor(ccode % 2 ? 0 : 8, kModes[m].zero0, kModes[m].zero1, 1.0);
      f.ccode = ccode;
      f.p[2] = 0.81;
      for (const Point& p : kPoints) {
        const std::string what = std::string(kModes[m].what) + " " + p.what + " ccode " + std::to_string(ccode);
        for (int order = 1; order <= 3; ++order) check_fd(p.r, f, order, what);
      }
    }
}

// The local C6 terms: VV1 with c6_par[3] when c6_local is 1, else VV10's
// beta with c6_par[1]; e[2] only, 0 without a C6 model.
TEST(GGA, LocalC6Term) {
  // Thresholds far below the densities: the forms see the raw densities.
  const double* r = kPoints[0].r;
  FunctionalDescriptor f = descriptor(2, 1e-9, 2e-9, 1.0);
  f.ccode = 3;
  EXPECT_EQ(eval(r, f, 0).e[2], 0.0);
  f.c6_type = 3;
  f.c6_par[1] = 5.9;
  const double rho = r[0] + r[4];
  EXPECT_NEAR(eval(r, f, 0).e[2], 0.004970647266 * rho, 1e-12);
  f.c6_type = 1;
  f.c6_local = 1;
  f.c6_par[3] = 4.0;
  const double K = std::pow(3.0, 1.75) * std::pow(M_PI, 1.25) / std::pow(2.0, 6.5) / 64.0;
  EXPECT_NEAR(eval(r, f, 0).e[2], K * std::pow(rho, 1.25), 1e-14);
  for (int c6_local : {0, 1}) {
    f.c6_local = c6_local;
    for (int order = 1; order <= 3; ++order) check_fd(r, f, order, "c6_local " + std::to_string(c6_local));
  }
}

FunctionalDescriptor named(const char* name) {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.zero[1] = 6.103515625e-05;
  f.rho_floor = kRhoFloor;
  EXPECT_EQ(xcname(&f, name), 0) << name;
  return f;
}

// Every name of the table that GGA evaluates gives finite energies and
// blocks to third order, and its first derivatives are the differences of
// its energies.
TEST(GGA, EveryNameOfTheTable) {
  const char* names[] = {"S",          "S_1",        "S_2",         "LSD",       "VWN",        "VWN5",
                         "B",          "A",          "BLYP",        "SLYP0",     "OLYP",       "PBEX0C",
                         "PBE",        "PBE_1",      "PBE_2",       "MPBE",      "BPBE",       "RPW86PBE",
                         "RPW86PBEVV", "RPW86PBEVV2", "RPW86PBEVV2A", "RPW86PBEVV1", "PBE1",     "PBE1(0.3)",
                         "PBE1_1",     "PBE1_2",     "AS(2.5)",     "ASPBE",     "LPBE",       "LRPBE",
                         "APBE",       "A1PBE",      "PBEVV",       "LPBEVV",    "LPBEVV2",    "LPBEVV2A",
                         "LPBEVV2AC",  "LPBEVV2A1",  "LPBEVV2A3",   "LPBEVV2A4", "LPBEVVV0",   "LPBEVV2A4C",
                         "LPBEVVV",    "LPBEVV1",    "LPBEVV2E",    "HF6",       "HF",         "HFLSD",
                         "HFPBE",      "B2PBE",      "B3PBE",       "HFLYP",     "B1LYP",      "B2LYP",
                         "B3LYP",      "B3LYP_PW"};
  for (const char* name : names) {
    const FunctionalDescriptor f = named(name);
    const Blocks b = eval(kPoints[0].r, f, 3);
    for (double v : b.e) EXPECT_TRUE(std::isfinite(v)) << name;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k) ASSERT_TRUE(std::isfinite(b.d3(i, j, k))) << name;
    if (b.d1(0) != 0.0) check_fd(kPoints[0].r, f, 1, name);
  }
}

// Closed forms of the named mixtures: B3LYP's exchange is 0.08 Slater + 0.72
// Becke 88 and its correlation 0.81 LYP + 0.19 VWN3; PBE1(0.3) is 0.7 PBE
// exchange; B3LYP_PW takes PW92 for the local rest.
TEST(GGA, NamedMixtures) {
  const double* r = kPoints[0].r;
  const Blocks b3 = eval(r, named("B3LYP"), 2), s = eval(r, named("S"), 2), b = eval(r, named("B"), 2);
  const Blocks lyp = eval(r, named("HFLYP"), 2), vwn = eval(r, named("VWN"), 2), lsd = eval(r, named("LSD"), 2);
  const Blocks pw = eval(r, named("B3LYP_PW"), 2);
  EXPECT_NEAR(b3.e[0], 0.08 * s.e[0] + 0.72 * b.e[0], 1e-15);
  EXPECT_NEAR(b3.e[1], 0.81 * lyp.e[1] + 0.19 * vwn.e[1], 1e-16);
  EXPECT_NEAR(pw.e[1], 0.81 * lyp.e[1] + 0.19 * lsd.e[1], 1e-16);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      EXPECT_NEAR(b3.d2(i, j), 0.08 * s.d2(i, j) + 0.72 * b.d2(i, j) + 0.81 * lyp.d2(i, j) + 0.19 * (vwn.d2(i, j) - s.d2(i, j)),
                  1e-12 * (std::fabs(b.d2(i, j)) + std::fabs(lyp.d2(i, j)) + std::fabs(vwn.d2(i, j))) + 1e-300)
          << i << " " << j;
  const Blocks p1 = eval(r, named("PBE1(0.3)"), 1), pbe = eval(r, named("PBE"), 1);
  EXPECT_NEAR(p1.e[0], 0.7 * pbe.e[0], 1e-15);
  EXPECT_DOUBLE_EQ(p1.e[1], pbe.e[1]);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Dense points skip the damping and the chain rule: at equal spin densities
// of 65 T0 the threshold is T0 in both damping modes, and a second threshold
// that keeps the damping (T1 = T0) and one that lets the shortcut act
// (T1 = 1e-30) give the same blocks.
TEST(GGA, DensePointsSkipTheDampingExactly) {
  const double T0 = 7.62939453125e-06, rho = 65 * T0;
  const double r[8] = {rho, 0.3 * rho, -0.2 * rho, 0.1 * rho, rho, -0.1 * rho, 0.2 * rho, 0.3 * rho};
  for (int xcode : {2, 8}) {
    FunctionalDescriptor damped = descriptor(xcode, T0, T0, 1.0), shortcut = descriptor(xcode, T0, 1e-30, 1.0);
    damped.ccode = shortcut.ccode = 4;
    const Blocks a = eval(r, damped, 3), b = eval(r, shortcut, 3);
    EXPECT_EQ(a.e[0], b.e[0]);
    EXPECT_EQ(a.e[1], b.e[1]);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(a.d2(i, j), b.d2(i, j), 1e-15 * std::fabs(a.d2(i, j))) << i << " " << j;
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(a.d3(i, j, k), b.d3(i, j, k), 1e-15 * std::fabs(a.d3(i, j, k)));
      }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Orders 1 and 2 take shorter roads (written-out chain rules, fixed-order
// polynomials): their blocks equal those of an order-3 evaluation.
TEST(GGA, LowerOrdersAgreeWithOrderThree) {
  for (int ccode : {0, 1, 2, 3, 4, 6, 8})
    for (int xcode : {1, 2, 8, 17, 32})
      for (const Mode& m : kModes)
        for (const Point& p : kPoints) {
          FunctionalDescriptor f = descriptor(xcode, m.zero0, m.zero1, m.frac);
          f.ccode = ccode;
          f.p[2] = 0.81;
          const Blocks b3 = eval(p.r, f, 3), b2 = eval(p.r, f, 2), b1 = eval(p.r, f, 1);
          for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(b1.d1(i), b3.d1(i), 1e-12 * std::fabs(b3.d1(i)) + 1e-15) << p.what << " " << ccode;
            EXPECT_NEAR(b2.d1(i), b3.d1(i), 1e-12 * std::fabs(b3.d1(i)) + 1e-15) << p.what << " " << ccode;
            for (int j = 0; j < 8; ++j)
              EXPECT_NEAR(b2.d2(i, j), b3.d2(i, j), 1e-11 * std::fabs(b3.d2(i, j)) + 1e-13)
                  << m.what << " " << p.what << " x " << xcode << " c " << ccode << " " << i << j;
          }
        }
}

}  // namespace
}  // namespace qv
