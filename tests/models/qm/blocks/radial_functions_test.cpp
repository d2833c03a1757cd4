// Distance functions: every first and second derivative against central
// differences of the function itself (step 1e-4, agreement 1e-6 relative),
// over both forms, both range signs, several multipole orders and inside a
// cut-off's blending zone; closed values and limits from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "models/qm/blocks/radial_functions.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

struct Rec {
  alignas(8) char b[296] = {};
  Rec& d(int at, double v) {
    std::memcpy(b + at, &v, 8);
    return *this;
  }
  Rec& i(int at, int v) {
    std::memcpy(b + at, &v, 4);
    return *this;
  }
};

Rec pair(double p0, double c1, double c2, double c3, double shift, int form) {
  Rec r;
  r.d(0, p0).d(8, c1).d(16, c2).d(24, c3).d(32, shift).i(40, form);
  return r;
}

// f(r) -> value, first, second; checks the two derivatives by differences.
void expect_derivatives(const std::function<void(double, double*, double*, double*)>& fn, double r,
                        const char* what) {
  const double h = 1e-4;
  double v, d1, d2, vp, vm, d1p, d1m, t;
  fn(r, &v, &d1, &d2);
  fn(r + h, &vp, &d1p, &t);
  fn(r - h, &vm, &d1m, &t);
  const double s1 = std::max(1.0, std::fabs(d1)), s2 = std::max(1.0, std::fabs(d2));
  EXPECT_NEAR(d1, (vp - vm) / (2 * h), 1e-6 * s1) << what << " r=" << r;
  EXPECT_NEAR(d2, (d1p - d1m) / (2 * h), 1e-6 * s2) << what << " r=" << r;
}

TEST(QmRadial, DistanceAndItsDerivatives) {
  const double v[3] = {3, 0, 4};
  double r, u[3], h[6];
  qm_rxx(&r, u, h, v, 2);
  EXPECT_EQ(r, 5);
  const double wu[3] = {0.6, 0, 0.8}, wh[6] = {0.128, 0, 0.2, -0.096, 0, 0.072};
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(u[k], wu[k]);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(h[k], wh[k], 1e-15);
}

TEST(QmRadial, PairFunctionsAgainstDifferences) {
  for (int form = 0; form < 2; ++form)
    for (double z : {30.0, 4.2}) {  // far, and r inside the blending zone of 4.2
      const Rec p = pair(0.8, 0.3, -0.2, 0.05, 0.4, form);
      for (double r : {1.1, 2.3, 3.4})
        expect_derivatives([&](double x, double* a, double* b, double* c) { qm_fbij(a, b, c, p.b, 1.25, 0.7, x, z); },
                           r, "fbij");
    }
  const Rec p = pair(0.9, 0.2, 0.1, -0.03, 0, 0);
  for (int range : {-1, 0, 1})
    for (double z : {40.0, 6.0})
      for (double r : {0.7, 2.5, 4.6})
        expect_derivatives(
            [&](double x, double* a, double* b, double* c) { qm_evij(a, b, c, p.b, range, 2, 1.1, x, z); }, r, "evij");
  for (int n = 0; n < 4; ++n)
    for (int range : {-1, 1})
      for (double z : {0.0, 50.0})
        for (double r : {0.9, 2.1, 3.7})
          expect_derivatives(
              [&](double x, double* a, double* b, double* c) { qm_fvij(a, b, c, p.b, n, range, 1.3, 0.6, x, z, 2); },
              r, "fvij");
  for (int range : {-1, 1})
    for (double z : {0.0, 40.0})
      for (double r : {1.5, 3.0, 5.5})
        expect_derivatives(
            [&](double x, double* a, double* b, double* c) { qm_f6ij(a, b, c, range, 2, 1.7, 3.5, x, z); }, r, "f6ij");
  const Rec s = pair(1.2, 0.8, 0, 0, 0.5, 0);
  for (double r : {0.6, 1.9, 2.8})
    expect_derivatives(
        [&](double x, double* a, double* b, double* c) {
          double o[3];
          qm_fdij(o, s.b, 2, 1.1, 0.9, x, 3.1);
          *a = o[0];
          *b = o[1];
          *c = o[2];
        },
        r, "fdij");
  for (int n = 0; n < 3; ++n)
    expect_derivatives([&](double x, double* a, double* b, double* c) { qm_fv0ij(a, b, c, n, x, 0.7); }, 1.3, "fv0ij");
}

// Inside the cut-off's switching zone at x <= (m + 1)/2 the damping of order
// m has no form: one line with the routine, the distance and the cut-off.
// Just above (m + 1)/2 in the same zone the value is there.
TEST(QmRadialDeathTest, DampingInsideTheZoneBelowHalfItsOrderStops) {
  const Rec p = pair(0.9, 0.2, 0.1, -0.03, 0, 0);
  double f = 0;
  // alpha = 1.17, order 4: x = 2.34 <= 2.5, zone (1.44, 2.925).
  QV_EXPECT_STOP(qm_fvij(&f, nullptr, nullptr, p.b, 2, 1, 1.3, 0.6, 2.0, 2.5, 0),
                 "^qm_fvij: at r = 2\\.000000 bohr the damping of order 4 falls in the switching zone of the cut-off "
                 "2\\.500000 bohr \\(x = 2\\.340000, not above 2\\.5\\), where it has no form\n");
  qm_fvij(&f, nullptr, nullptr, p.b, 2, 1, 1.3, 0.6, 2.2, 2.5, 0);
  EXPECT_TRUE(std::isfinite(f) && f != 0.0);
  // beta 1.7, order 9: x = 3.4 <= 5, zone (2.6, 4.08).
  QV_EXPECT_STOP(qm_f6ij(&f, nullptr, nullptr, 1, 0, 1.7, 3.5, 2.0, 2.4),
                 "^qm_f6ij: at r = 2\\.000000 bohr the damping of order 9 falls in the switching zone of the cut-off "
                 "2\\.400000 bohr \\(x = 3\\.400000, not above 5\\.0\\)");
}

TEST(QmRadial, ClosedValuesAndLimits) {
  const Rec p = pair(0.8, 0.3, -0.2, 0.05, 0.0, 0);
  double f = 1, d = 1, dd = 1;
  qm_fbij(&f, &d, &dd, p.b, 1.0, 1.0, 5.0, 5.0);  // at the cut-off
  EXPECT_EQ(f, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(dd, 0);
  const Rec zero = pair(0.8, 0, 0, 0, 0, 0);
  qm_evij(&f, &d, &dd, zero.b, 0, 2, 1.0, 2.0, 30.0);
  EXPECT_EQ(f, 0);
  qm_evij(&f, &d, &dd, p.b, 1, 2, 1.0, 8.0, 6.0);  // beyond the cut-off: the bare 1/r
  EXPECT_DOUBLE_EQ(f, 1 / 8.0);
  EXPECT_DOUBLE_EQ(d, -1 / 64.0);
  EXPECT_DOUBLE_EQ(dd, 2 / 512.0);
  qm_evij(&f, &d, &dd, p.b, -1, 2, 1.0, 8.0, 6.0);
  EXPECT_EQ(f, 0);
  // n = 0: q D_0 / r + e^-x ((c1 + 3 c2 + 6 c3) - 2 alpha (4 c3 + c2) r + 2 c3 alpha^2 r^2).
  const double a = 0.8 * 1.5, r = 1.7, x = a * r;
  qm_fvij(&f, nullptr, nullptr, p.b, 0, 1, 1.5, 0.4, r, 0.0, 0);
  const double want = 0.4 * (1 - std::exp(-x)) / r +
                      std::exp(-x) * ((0.3 - 0.6 + 0.3) - 2 * a * (0.2 - 0.2) * r + 2 * 0.05 * a * a * r * r);
  EXPECT_NEAR(f, want, 1e-14);
  // Short-range dispersion: -(C6 / r^6) e^-x sum_k<=9 x^k / k!.
  qm_f6ij(&f, nullptr, nullptr, -1, 0, 1.7, 3.5, 2.0, 0.0);
  double sum = 0, term = 1;
  for (int k = 0; k <= 9; ++k) {
    sum += term;
    term *= 3.4 / (k + 1);
  }
  EXPECT_NEAR(f, -(3.5 / 64) * std::exp(-3.4) * sum, 1e-14);
  qm_f6ij(&f, nullptr, nullptr, 1, 0, 1.7, 3.5, 40.0, 0.0);
  EXPECT_NEAR(f, 3.5 / std::pow(40.0, 6), 1e-20);
}

Rec triple(int form_seed) {
  Rec t;
  t.d(0, 0.7).d(8, 0.9).d(16, 0.4).d(24, 1.8).d(32, 2.1).d(40, 2.6);
  for (int k = 0; k < 30; ++k) t.d(48 + 8 * k, 0.1 * std::sin(1.0 + k + form_seed));
  t.i(292, form_seed % 2);
  return t;
}

TEST(QmRadial, ThreeCentreFunctionsAgainstDifferences) {
  using Fn = void (*)(double*, double*, double*, double, double, double, const char*);
  const Fn fns[4] = {qm_fcmijk, qm_fcijk, qm_frijk, qm_fsijk};
  const double x0[3] = {1.9, 2.4, 3.1};
  const double h = 1e-4;
  constexpr int kAt[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int k = 0; k < 4; ++k)
    for (int seed = 0; seed < 2; ++seed) {
      const Rec t = triple(seed);
      double v, g[3], H[6];
      fns[k](&v, g, H, x0[0], x0[1], x0[2], t.b);
      for (int i = 0; i < 3; ++i) {
        double xp[3] = {x0[0], x0[1], x0[2]}, xm[3] = {x0[0], x0[1], x0[2]};
        xp[i] += h;
        xm[i] -= h;
        double vp, vm, gp[3], gm[3], hh[6];
        fns[k](&vp, gp, hh, xp[0], xp[1], xp[2], t.b);
        fns[k](&vm, gm, hh, xm[0], xm[1], xm[2], t.b);
        EXPECT_NEAR(g[i], (vp - vm) / (2 * h), 1e-7) << k << " " << i;
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(H[kAt[i][j]], (gp[j] - gm[j]) / (2 * h), 1e-7) << k << i << j;
      }
    }
  // fsijk: t = f / (c e) = 1 gives A (w0 + w1 + w2), t = 0 gives A (w0 - w2 / 2).
  Rec s;
  s.d(0, 0.5).d(8, 0.3).d(48, 0.2).d(56, 0.3).d(64, 0.4);
  double v;
  qm_fsijk(&v, nullptr, nullptr, 2.0, 3.0, 6.0, s.b);
  EXPECT_NEAR(v, std::exp(-1.0 - 0.9) * 0.9, 1e-15);
  qm_fsijk(&v, nullptr, nullptr, 2.0, 3.0, 0.0, s.b);
  EXPECT_NEAR(v, std::exp(-1.0 - 0.9) * 0.0, 1e-15);
  // fcmijk: each factor y / (1 + y^2) is 1/2 at its reference distance.
  Rec m;
  m.d(0, 0.7).d(8, 0.9).d(16, 0.4).d(24, 1.8).d(32, 2.1).d(40, 2.6).d(48, 1.0);
  qm_fcmijk(&v, nullptr, nullptr, 1.8, 2.1, 2.6, m.b);
  EXPECT_NEAR(v, 0.125, 1e-15);
}

}  // namespace
}  // namespace qv
