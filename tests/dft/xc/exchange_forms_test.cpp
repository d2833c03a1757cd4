// Exchange forms: Slater closed form, published formulas and reference
// values, limits, thresholds, and central differences of every block.
#include "dft/xc/exchange_forms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "xc_blocks.hpp"

namespace qv {
namespace {

using xc_test::kCx;
constexpr double kS2 = 0.01645530784602056;  // s^2 = kS2 sigma / rho^(8/3)
constexpr double kPw86[3] = {10.0 / 81, 17.33, 0.1634706085807311};

using Form = std::function<double(const double*, double*, double*, double*, int)>;

struct NamedForm {
  const char* name;
  Form f;
};

// Each array has 32 entries, the length of the descriptor's p. An all-zero array asks the form for
// its built-in coefficients. In p_b3 the first entry scales the gradient term and the second sits
// in the denominator, so 0.00378 / 0.0042 = 0.9 changes the numerator alone.
double p_becke[32] = {0.0042, 0.0042};
double p_b3[32] = {0.00378, 0.0042};
double p_zero[32] = {};
double p_b1[32] = {0.0011, 0.006};

// The lambdas bring differing argument orders to one signature; exGGA, for example, takes its
// output blocks before the density. The strings are more than labels: tests below compare them
// with "exS", "exPBE" and "exGGA" to choose what to expect, so renaming an entry changes what is
// checked.
const NamedForm kForms[] = {
    {"exS", [](const double* r, double* a, double* b, double* c, int o) { return exS(r, a, b, c, o); }},
    {"exPBE", [](const double* r, double* a, double* b, double* c, int o) { return exPBE(r, a, b, c, o); }},
    {"exMPBE", [](const double* r, double* a, double* b, double* c, int o) { return exMPBE(r, a, b, c, o); }},
    {"exGGA",
     [](const double* r, double* a, double* b, double* c, int o) { return exGGA(a, b, c, r, kPw86, fsPW86, o); }},
    {"exB", [](const double* r, double* a, double* b, double* c, int o) { return exB(r, a, b, c, p_becke, o); }},
    {"exB b3", [](const double* r, double* a, double* b, double* c, int o) { return exB(r, a, b, c, p_b3, o); }},
    {"exB1", [](const double* r, double* a, double* b, double* c, int o) { return exB1(r, a, b, c, p_b1, o); }},
    {"exB1 0", [](const double* r, double* a, double* b, double* c, int o) { return exB1(r, a, b, c, p_zero, o); }},
    {"exO", [](const double* r, double* a, double* b, double* c, int o) { return exO(r, a, b, c, o); }},
    {"exA", [](const double* r, double* a, double* b, double* c, int o) { return exA(r, a, b, c, p_zero, o); }},
};

// Within-spin positions (0 density, 1 .. 3 gradient) from the layout table.
int pair_pos(int a, int b) { return b * (b + 1) / 2 + a; }
// Indices are swapped into ascending order because only one of two equal mixed derivatives is
// stored. Density pairs fill 0 to 3 and gradient pairs start at 4: (2, 1) becomes (1, 2) and gives
// 4 + 1 = 5, while (3, 3) gives 4 + 5 = 9.
int pos2(int i, int j) {
  if (i > j) std::swap(i, j);
  return i == 0 ? j : 4 + pair_pos(i - 1, j - 1);
}
// After sorting, two leading zeros leave positions 0 to 3, one leading zero gives 4 to 9, and pure
// gradient triples follow from 10. For (3, 1, 2) the sorted triple is (1, 2, 3), so c = 2 and the
// position is 10 + 4 + 1 = 15; (3, 3, 3) gives the last one, 19.
int pos3(int i, int j, int k) {
  int r[3] = {i, j, k};
  std::sort(r, r + 3);
  if (r[1] == 0) return r[2];
  if (r[0] == 0) return 4 + pair_pos(r[1] - 1, r[2] - 1);
  const int c = r[2] - 1;
  return 10 + c * (c + 1) * (c + 2) / 6 + pair_pos(r[0] - 1, r[1] - 1);
}

// Gradient blocks of the forms that write them all.
struct Out {
  // Four variables have 4 first, 4 * 5 / 2 = 10 second and 4 * 5 * 6 / 6 = 20 third derivatives
  // once symmetric duplicates are dropped.
  double e, v1[4], v2[10], v3[20];
};
Out run(const Form& f, const double* r, int order) {
  // Zeroing matters: entries that a form leaves alone, such as the gradient ones of exS, would
  // otherwise feed garbage into the block maxima that set the tolerances.
  Out o{};
  o.e = f(r, o.v1, o.v2, o.v3, order);
  return o;
}

template <class G>
double central(const double* r, int i, double h, G g) {
  double q[4];
  // Copying r afresh on each call keeps the four displacements independent; without it they would
  // add up.
  auto at = [&](double t) {
    std::copy(r, r + 4, q);
    q[i] += t;
    return g(q);
  };
  // Five-point stencil whose error falls as h^4, so a relative step of 1e-4 leaves mainly rounding
  // error divided by h.
  return (at(-2 * h) - 8 * at(-h) + 8 * at(h) - at(2 * h)) / (12 * h);
}

// Form variables: ordinary, small reduced gradient (x < 0.25, the series
// branch of Becke's h), zero gradient, large gradient, tiny density.
const double kPoints[][4] = {{0.3, 0.05, -0.11, 0.07}, {0.7, 0.02, 0.01, -0.015}, {0.45, 0.0, 0.0, 0.0},
                             {0.05, 0.4, -0.3, 0.2},   {2e-4, 1e-5, 3e-6, -2e-6}, {1.3, 0.0, 0.3, 0.0}};

// Each block is differenced from the one an order below: v1 from the energy, v2 from v1, v3 from
// v2. The lower block comes from a call at that lower order, so the test also fails if a form
// returns different values when asked for fewer derivatives. Looping over both (i, j) and (j, i)
// reaches one stored entry by two different differences, which checks the symmetry.
TEST(ExchangeForms, BlocksAreCentralDifferencesOfTheLowerOrder) {
  for (const NamedForm& nf : kForms)
    for (const auto& r : kPoints) {
      const Out o = run(nf.f, r, 3);
      const bool slater = std::string(nf.name) == "exS";
      const int nv = slater ? 1 : 4;  // exS writes the density entries only
      // Tolerances scale with the largest entry of a block, because the rounding noise of a
      // difference does not shrink for entries that are zero or nearly so.
      double big1 = 0, big2 = 0, big3 = 0;
      for (double x : o.v1) big1 = std::max(big1, std::fabs(x));
      for (double x : o.v2) big2 = std::max(big2, std::fabs(x));
      for (double x : o.v3) big3 = std::max(big3, std::fabs(x));
      // The density sets a lower bound on the step, since a zero gradient component would give h =
      // 0 and a division by zero. At (0.45, 0, 0, 0) the gradient steps are 4.5e-5. For i = 0 the
      // step is 1e-4 rho, so the density stays positive at -2h.
      auto h = [&](int i) { return 1e-4 * std::max(std::fabs(r[i]), r[0]); };
      for (int i = 0; i < nv; ++i) {
        EXPECT_NEAR(o.v1[i], central(r, i, h(i), [&](const double* q) { return run(nf.f, q, 0).e; }), 1e-8 * big1)
            << nf.name << " rho " << r[0] << " v1 " << i;
        for (int j = 0; j < nv; ++j) {
          EXPECT_NEAR(o.v2[pos2(i, j)], central(r, j, h(j), [&](const double* q) { return run(nf.f, q, 1).v1[i]; }),
                      1e-8 * big2)
              << nf.name << " rho " << r[0] << " v2 " << i << j;
          for (int k = 0; k < nv; ++k)
            EXPECT_NEAR(o.v3[pos3(i, j, k)],
                        central(r, k, h(k), [&](const double* q) { return run(nf.f, q, 2).v2[pos2(i, j)]; }),
                        1e-8 * big3)
                << nf.name << " rho " << r[0] << " v3 " << i << j << k;
        }
      }
    }
}

TEST(ExchangeForms, SlaterAtUnitDensity) {
  // The gradient is non-zero on purpose, as Slater exchange must ignore it. At unit density the
  // derivatives of -Cx rho^(4/3) are -Cx times 1, 4/3, 4/9 and -8/27, which is why the third one
  // is positive.
  const double r[4] = {1.0, 0.3, 0.2, 0.1};
  double v1[4] = {9, 9, 9, 9}, v2[10], v3[20];
  std::fill(v2, v2 + 10, 9.0);
  std::fill(v3, v3 + 20, 9.0);
  EXPECT_NEAR(exS(r, v1, v2, v3, 3), -0.9305257363491001, 1e-15);
  EXPECT_NEAR(v1[0], -1.2407009817988, 1e-13);
  EXPECT_NEAR(v2[0], -0.41356699393293334, 1e-15);
  EXPECT_NEAR(v3[0], 0.27571132928862224, 1e-15);
  EXPECT_EQ(v1[1], 9.0);  // gradient entries are the caller's
  EXPECT_EQ(v2[9], 9.0);
  EXPECT_EQ(v3[19], 9.0);
  double e43[4];
  ex43(e43, 3, 1.0);
  EXPECT_NEAR(e43[0], -0.9305257363491001, 1e-15);
  EXPECT_NEAR(e43[1], -1.2407009817988, 1e-13);
  EXPECT_NEAR(e43[2], -0.41356699393293334, 1e-15);
  EXPECT_NEAR(e43[3], 0.27571132928862224, 1e-15);
  // rho^(4/3) scaling at another density.
  ex43(e43, 1, 0.008);
  // The cube root of 0.008 is 0.2, so rho^(4/3) is 0.2^4 = 0.0016 and the first derivative carries
  // a factor 0.2.
  EXPECT_NEAR(e43[0], -kCx * 0.0016, 1e-17);
  EXPECT_NEAR(e43[1], -4.0 / 3 * kCx * 0.2, 1e-15);
}

// Published reference values (ten figures) at (0.3, 0.05, -0.11, 0.07).
TEST(ExchangeForms, ReferenceValues) {
  const double r[4] = {0.3, 0.05, -0.11, 0.07};
  double v1[4], v2[10], v3[20];
  // The tolerance 6e-11 is just over half a unit in the tenth decimal, the most that rounding the
  // reference can account for.
  EXPECT_NEAR(exPBE(r, v1, v2, v3, 0), -0.1872030352, 6e-11);
  EXPECT_NEAR(exB(r, v1, v2, v3, p_becke, 0), -0.1872806002, 6e-11);
}

// Each energy against its published formula written out directly.
TEST(ExchangeForms, EnergiesFollowTheirFormulas) {
  for (const auto& r : kPoints) {
    const double rho = r[0], sigma = r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
    const double r43 = std::pow(rho, 4.0 / 3), x = std::sqrt(sigma) / r43, s2 = kS2 * x * x;
    double v1[4], v2[10], v3[20];
    const double pbe = -kCx * r43 * (1.804 - 0.804 / (1 + 0.21951497276451706 * s2 / 0.804));
    EXPECT_NEAR(exPBE(r, v1, v2, v3, 0), pbe, 1e-14 * std::fabs(pbe));
    const double a = 0.157, mu = 0.21951497276451706;
    const double mpbe = -kCx * r43 * (1 + mu * s2 / (1 + a * s2) - 0.015 * s2 * s2 / ((1 + a * s2) * (1 + a * s2)));
    EXPECT_NEAR(exMPBE(r, v1, v2, v3, 0), mpbe, 1e-14 * std::fabs(mpbe));
    const double b88 = -r43 * (kCx + 0.0042 * x * x / (1 + 6 * 0.0042 * x * std::asinh(x)));
    EXPECT_NEAR(exB(r, v1, v2, v3, p_becke, 0), b88, 1e-14 * std::fabs(b88));
    EXPECT_NEAR(exB(r, v1, v2, v3, p_zero, 0), b88, 1e-14 * std::fabs(b88));  // 0 means 0.0042
    const double a88 = -r43 * (kCx + 0.0042 * x * x / (1 + 3 * 0.0042 * x * std::asinh(x)));
    EXPECT_NEAR(exA(r, v1, v2, v3, p_zero, 0), a88, 1e-14 * std::fabs(a88));
    // As x goes to 0 the two gradient terms add up to (b + c) x^2, so c is formed as a fixed sum
    // less b. Changing b then moves weight between the terms and keeps the small-gradient limit.
    const double b = 0.000741, c = 0.003361232459613792 - b, g = 0.00449276922095889;
    const double b1 = -r43 * (kCx + b * x * x / (1 + 6 * b * x * std::asinh(x)) + c * x * x / (1 + g * x * x));
    EXPECT_NEAR(exB1(r, v1, v2, v3, p_zero, 0), b1, 1e-14 * std::fabs(b1));
    const double u = 0.006 * x * x / (1 + 0.006 * x * x);
    const double optx = -r43 * (1.05151 * kCx + 1.43169 * u * u);
    EXPECT_NEAR(exO(r, v1, v2, v3, 0), optx, 1e-9 * std::fabs(optx));  // a1 Cx given to 10 figures
    const double S = 0.016455307846020558 * x * x;
    const double pw86 =
        -kCx * r43 * std::pow(1 + 15 * kPw86[0] * S + kPw86[1] * S * S + kPw86[2] * S * S * S, 1.0 / 15);
    EXPECT_NEAR(exGGA(v1, v2, v3, r, kPw86, fsPW86, 0), pw86, 1e-14 * std::fabs(pw86));
  }
}

TEST(ExchangeForms, PbeLimits) {
  double v1[4], v2[10], v3[20], w1[4], w2[10], w3[20];
  const double flat[4] = {0.45, 0, 0, 0};
  EXPECT_NEAR(exPBE(flat, v1, v2, v3, 3), exS(flat, w1, w2, w3, 3), 1e-15);
  EXPECT_NEAR(v1[0], w1[0], 1e-14);
  EXPECT_NEAR(v2[0], w2[0], 1e-14);
  EXPECT_NEAR(v3[0], w3[0], 1e-13);
  // At a huge gradient the fraction in the PBE factor vanishes and the factor saturates at 1 +
  // 0.804.
  const double steep[4] = {0.01, 1e6, 0, 0};  // s ~ 1e7
  EXPECT_NEAR(exPBE(steep, v1, v2, v3, 0) / (-kCx * std::pow(0.01, 4.0 / 3)), 1.804, 1e-10);
}

// b = 0 is PBE exchange exactly: a tiny non-zero p(1) comes close.
TEST(ExchangeForms, B1WithTinyBeckeShareIsPbe) {
  // p(1) must not be exactly 0, because zero selects the default share 0.000741 instead of
  // switching the Becke term off.
  double p[32] = {1e-30, 0.0};
  double v1[4], v2[10], v3[20], w1[4], w2[10], w3[20];
  for (const auto& r : kPoints) {
    const double e = exB1(r, v1, v2, v3, p, 3), f = exPBE(r, w1, w2, w3, 3);
    EXPECT_NEAR(e, f, 1e-13 * std::fabs(f));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v1[i], w1[i], 1e-12 * std::fabs(w1[0]));
    // Density and gradient second derivatives differ in scale, so the tolerance takes one
    // reference entry from each group, v2[0] and v2[4].
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(v2[i], w2[i], 1e-11 * std::fabs(w2[0]) + 1e-11 * std::fabs(w2[4]));
  }
}

// B3 parameters: the gradient term is 0.9 of Becke 88's, same denominator.
TEST(ExchangeForms, BeckeWithB3ParametersScalesTheGradientTerm) {
  double v1[4], v2[10], v3[20];
  for (const auto& r : kPoints) {
    // Subtracting the Slater part leaves the gradient term alone, the only part that the factor
    // 0.9 applies to.
    const double lda = -kCx * std::pow(r[0], 4.0 / 3);
    EXPECT_NEAR(exB(r, v1, v2, v3, p_b3, 0) - lda, 0.9 * (exB(r, v1, v2, v3, p_becke, 0) - lda), 1e-15);
  }
}

// Zero gradient: Becke's gradient derivatives are 0 off the diagonal and
// 2 dE/dsigma = -2 beta1 rho^(-4/3) on it.
TEST(ExchangeForms, BeckeAtZeroGradient) {
  const double r[4] = {0.45, 0, 0, 0};
  double v1[4], v2[10], v3[20];
  exB(r, v1, v2, v3, p_becke, 3);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(v1[i], 0.0);
  // With E = -beta1 sigma rho^(-4/3) at small sigma and sigma the sum of squared components,
  // differentiating twice in one component gives the factor 2. Positions 4, 6 and 9 are the
  // diagonal pairs, and 5 is a mixed one.
  const double diag = -2 * 0.0042 * std::pow(0.45, -4.0 / 3);
  EXPECT_NEAR(v2[4], diag, 1e-15 * std::fabs(diag));
  EXPECT_EQ(v2[5], 0.0);
  EXPECT_NEAR(v2[6], diag, 1e-15 * std::fabs(diag));
  EXPECT_NEAR(v2[9], diag, 1e-15 * std::fabs(diag));
  // The square root of sigma has no finite derivative at 0, so a form that passes through it
  // naively would return infinities or NaN here.
  for (double x : v3) EXPECT_TRUE(std::isfinite(x));
}

TEST(ExchangeForms, ThresholdsAndOrderZero) {
  const double tiny[4] = {5e-11, 1e-12, 0, 0};
  for (const NamedForm& nf : kForms) {
    double v1[4], v2[10], v3[20];
    std::fill(v1, v1 + 4, 7.0);
    std::fill(v2, v2 + 10, 7.0);
    std::fill(v3, v3 + 20, 7.0);
    const std::string name = nf.name;
    const double e = nf.f(tiny, v1, v2, v3, 3);
    // Two behaviours are accepted at this density: three forms still return a negative energy, and
    // the others return 0 and leave the caller's blocks alone. A form added to kForms lands in the
    // second group unless it is named here.
    const bool below = name != "exS" && name != "exPBE" && name != "exGGA";
    if (below) {
      EXPECT_EQ(e, 0.0) << name;
      for (double x : v1) EXPECT_EQ(x, 7.0) << name;
      for (double x : v3) EXPECT_EQ(x, 7.0) << name;
    } else {
      EXPECT_LT(e, 0.0) << name;
    }
    // Order 0 touches no block (null blocks are allowed).
    const double r[4] = {0.3, 0.05, -0.11, 0.07};
    EXPECT_LT(nf.f(r, nullptr, nullptr, nullptr, 0), 0.0) << name;
  }
}

TEST(ExchangeForms, Pw86Enhancement) {
  double F[4];
  fsPW86(F, kPw86, 3, 1e-8);  // F = 1 + a S for small S
  // The factor 15 in front of a cancels the power 1/15, which leaves slope a at S = 0. The next
  // term shifts the slope by about 2e-8 at S = 1e-8, within the 1e-7 allowed below.
  EXPECT_NEAR(F[0], 1 + kPw86[0] * 1e-8, 1e-15);
  EXPECT_NEAR(F[1], kPw86[0], 1e-7);
  for (double S : {0.01, 0.5, 3.0}) {
    fsPW86(F, kPw86, 3, S);
    const double h = 1e-4 * S;
    for (int n = 0; n < 3; ++n) {
      double lo[4], hi[4], lo2[4], hi2[4];
      fsPW86(lo, kPw86, 3, S - h);
      fsPW86(hi, kPw86, 3, S + h);
      fsPW86(lo2, kPw86, 3, S - 2 * h);
      fsPW86(hi2, kPw86, 3, S + 2 * h);
      EXPECT_NEAR(F[n + 1], (lo2[n] - 8 * lo[n] + 8 * hi[n] - hi2[n]) / (12 * h), 1e-8 * std::fabs(F[n + 1]) + 1e-12);
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Becke's x asinh x switches from its series to the closed form at x = 1/4:
// both sides agree to rounding in every block.
TEST(ExchangeForms, BeckeSeriesMeetsClosedForm) {
  const double rho = 0.4, r43 = std::pow(rho, 4.0 / 3);
  Out lo{}, hi{};
  // The gradient lies along one axis, so x = |gradient| / rho^(4/3) falls just below or above 1/4.
  // The true change over a relative step of 2e-13 is smaller than the tolerances, so a failure
  // points to the two branches disagreeing.
  const double rl[4] = {rho, 0.25 * (1 - 1e-13) * r43, 0, 0}, rh[4] = {rho, 0.25 * (1 + 1e-13) * r43, 0, 0};
  lo.e = exB(rl, lo.v1, lo.v2, lo.v3, p_becke, 3);
  hi.e = exB(rh, hi.v1, hi.v2, hi.v3, p_becke, 3);
  EXPECT_NEAR(lo.e, hi.e, 1e-14 * std::fabs(hi.e));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(lo.v1[i], hi.v1[i], 1e-13 * std::fabs(hi.v1[0]));
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(lo.v2[i], hi.v2[i], 1e-12 * std::fabs(hi.v2[4]));
  // Position 10 is the triple (1, 1, 1), the third derivative along the only non-zero gradient
  // component, and sets the scale for the block.
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(lo.v3[i], hi.v3[i], 1e-11 * std::fabs(hi.v3[10]));
}

}  // namespace
}  // namespace qv
