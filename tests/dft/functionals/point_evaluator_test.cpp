// The point evaluator GGA: its blocks are the derivatives of e[0] + e[1] +
// e[2] as one function of the eight point-density variables (central
// differences), exchange weighting, spin symmetry, damping modes, and the
// stops for forms that are not built.
#include "dft/functionals/point_evaluator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr double kCx = 0.9305257363491001;  // (3/2)(3/(4 pi))^(1/3)

// Block positions written from the layout table of the point evaluator, by
// variables (0 .. 3 alpha density, x, y, z; 4 .. 7 beta).
int pair_pos(int a, int b) { return b * (b + 1) / 2 + a; }  // gradient pair a <= b
int triple_pos(int a, int b, int c) { return c * (c + 1) * (c + 2) / 6 + b * (b + 1) / 2 + a; }
int same2(int i, int j) { return i == 0 ? j : 4 + pair_pos(i - 1, j - 1); }
int same3(int i, int j, int k) {
  if (j == 0) return k == 0 ? 0 : k;
  if (i == 0) return 4 + pair_pos(j - 1, k - 1);
  return 10 + triple_pos(i - 1, j - 1, k - 1);
}
int mixed2(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return 3 + a;
  return 7 + (a - 1) + 3 * (b - 1);
}
int mixed_aab(int a1, int a2, int b) {
  if (a2 == 0) return b == 0 ? 0 : 3 + b;
  if (a1 == 0) return b == 0 ? a2 : 13 + (a2 - 1) + 3 * (b - 1);
  return b == 0 ? 7 + pair_pos(a1 - 1, a2 - 1) : 22 + pair_pos(a1 - 1, a2 - 1) + 6 * (b - 1);
}
int mixed_abb(int a, int b1, int b2) {
  if (b2 == 0) return a == 0 ? 0 : 3 + a;
  if (b1 == 0) return a == 0 ? b2 : 13 + (b2 - 1) + 3 * (a - 1);
  return a == 0 ? 7 + pair_pos(b1 - 1, b2 - 1) : 22 + pair_pos(b1 - 1, b2 - 1) + 6 * (a - 1);
}

// All blocks of one evaluation.
struct Blocks {
  double e[3];
  double v1[2][4];
  double v2aa[10], v2ab[16], v2bb[10], v3aaa[20], v3aab[40], v3abb[40], v3bbb[20];
  double d1(int i) const { return v1[i / 4][i % 4]; }
  double d2(int i, int j) const {
    if (i > j) std::swap(i, j);
    if (j < 4) return v2aa[same2(i, j)];
    if (i >= 4) return v2bb[same2(i - 4, j - 4)];
    return v2ab[mixed2(i, j - 4)];
  }
  double d3(int i, int j, int k) const {
    int r[3] = {i, j, k};
    std::sort(r, r + 3);
    const int na = (r[0] < 4) + (r[1] < 4) + (r[2] < 4);
    if (na == 3) return v3aaa[same3(r[0], r[1], r[2])];
    if (na == 0) return v3bbb[same3(r[0] - 4, r[1] - 4, r[2] - 4)];
    if (na == 2) return v3aab[mixed_aab(r[0], r[1], r[2] - 4)];
    return v3abb[mixed_abb(r[0], r[1] - 4, r[2] - 4)];
  }
};

Blocks eval(const double* r, const FunctionalDescriptor& f, int order) {
  Blocks b;
  std::memset(&b, 0, sizeof b);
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
  return f;
}

// Fourth-order central difference of g(r + t e_i) at t = 0 with step h.
template <class G>
double central(const double* r, int i, double h, G g) {
  double q[8];
  auto at = [&](double t) {
    std::copy(r, r + 8, q);
    q[i] += t;
    return g(q);
  };
  return (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
}

// Steps: relative to each variable, with a floor from the spin's density
// scale so that zero gradient components get a sensible step.
double step(const double* r, int i) {
  const double rho = std::fabs(r[i < 4 ? 0 : 4]);
  return 2e-4 * std::max(std::fabs(r[i]), i % 4 == 0 ? rho : rho * 0.5);
}

// Compares every entry of one order against central differences of the next
// lower order; tolerance relative to the largest entry of that order.
void check_fd(const double* r, const FunctionalDescriptor& f, int order, const char* what) {
  const Blocks b = eval(r, f, 3);
  double big = 0.0;
  std::vector<double> an, fd;
  for (int i = 0; i < 8; ++i)
    for (int j = (order >= 2 ? i : 0); j < (order >= 2 ? 8 : 1); ++j)
      for (int k = (order >= 3 ? j : 0); k < (order >= 3 ? 8 : 1); ++k) {
        double a, d;
        if (order == 1) {
          a = b.d1(i);
          d = central(r, i, step(r, i), [&](const double* q) {
            const Blocks c = eval(q, f, 0);
            return c.e[0] + c.e[1] + c.e[2];
          });
        } else if (order == 2) {
          a = b.d2(i, j);
          d = central(r, j, step(r, j), [&](const double* q) { return eval(q, f, 1).d1(i); });
        } else {
          a = b.d3(i, j, k);
          d = central(r, k, step(r, k), [&](const double* q) { return eval(q, f, 2).d2(i, j); });
        }
        an.push_back(a);
        fd.push_back(d);
        big = std::max(big, std::fabs(a));
      }
  ASSERT_GT(big, 0.0) << what;
  for (size_t n = 0; n < an.size(); ++n)
    EXPECT_NEAR(an[n], fd[n], 2e-7 * big) << what << " order " << order << " entry " << n;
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

TEST(GGA, FirstDerivativesAreCentralDifferencesOfTheEnergies) {
  for (int xcode : {1, 2, 4, 5, 8, 9, 10, 13})
    for (const Mode& m : kModes)
      for (const Point& p : kPoints) {
        const std::string what = std::string(m.what) + " " + p.what + " xcode " + std::to_string(xcode);
        check_fd(p.r, descriptor(xcode, m.zero0, m.zero1, m.frac), 1, what.c_str());
      }
}

TEST(GGA, SecondAndThirdDerivativesAreCentralDifferencesOfTheLowerBlocks) {
  for (int xcode : {1, 2, 4, 5, 8, 9, 10, 13})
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

TEST(GGADeathTest, FormsNotBuiltStop) {
  const double* r = kPoints[0].r;
  double e[3];
  for (int xcode : {12, 16, 17, 18, 32, 33}) {
    FunctionalDescriptor f = descriptor(xcode, 0.05, 0.08, 1.0);
    QV_EXPECT_STOP(GGA(e, nullptr, nullptr, nullptr, r, r + 4, &f, 0),
                   " the exchange form " + std::to_string(xcode) + " is not available yet");
  }
  for (int ccode = 1; ccode <= 9; ++ccode) {
    FunctionalDescriptor f = descriptor(2, 0.05, 0.08, 1.0);
    f.ccode = ccode;
    QV_EXPECT_STOP(GGA(e, nullptr, nullptr, nullptr, r, r + 4, &f, 0),
                   " the correlation form " + std::to_string(ccode) + " is not available yet");
  }
  FunctionalDescriptor f = descriptor(2, 0.05, 0.08, 1.0);
  f.c6_type = 2;
  QV_EXPECT_STOP(GGA(e, nullptr, nullptr, nullptr, r, r + 4, &f, 0),
                 " the local term of C6 model 2 is not available yet");
  f.c6_type = 0;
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
