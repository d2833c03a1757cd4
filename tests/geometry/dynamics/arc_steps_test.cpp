// Arc steps. References: the closed forms of the straight and tangent-only
// cases; every root checked by substitution and, for "smallest", by a fine
// scan below it; the displacement of each atom recomputed from the arc
// formula; reversal and chord length of the arc.
#include "geometry/dynamics/arc_steps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using Vec = std::vector<double>;
using qv_test::kPi;

double arc_equation(double a, double b, double c, double phi) {
  const double s = std::sin(phi), t = 1.0 - std::cos(phi);
  return a * s * s + 2.0 * b * s * t + c * t * t;
}

TEST(ArcSteps, TangentOnlyAngle) {
  // b = c = 0: sin^2 phi = 1/a.
  for (double a : {1.0, 1.5, 2.0, 4.0, 25.0}) EXPECT_NEAR(qv::tsc4(a, 0.0, 0.0), std::asin(1.0 / std::sqrt(a)), 1e-13) << a;
  for (double a : {0.9, 0.5, 0.2}) EXPECT_EQ(qv::tsc4(a, 0.0, 0.0), kPi) << a;
}

TEST(ArcSteps, AngleIsTheSmallestRoot) {
  std::mt19937 gen(41);
  std::uniform_real_distribution<double> ua(0.0, 6.0), ub(-2.0, 2.0);
  int found = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const double a = ua(gen), b = ub(gen), c = ua(gen);
    const double phi = qv::tsc4(a, b, c);
    ASSERT_GT(phi, 0.0);
    ASSERT_LE(phi, kPi);
    if (phi < kPi) {
      ++found;
      EXPECT_NEAR(arc_equation(a, b, c, phi), 1.0, 1e-10) << a << " " << b << " " << c;
    }
    // No smaller angle reaches 1 (the function starts at 0).
    for (int i = 1; i < 2000; ++i) {
      const double p = phi * i / 2000.0 * (1.0 - 1e-6);
      ASSERT_LT(arc_equation(a, b, c, p), 1.0 + 1e-9) << a << " " << b << " " << c << " phi=" << phi << " p=" << p;
    }
  }
  EXPECT_GT(found, 150);
}

TEST(ArcSteps, NearlyStraightLengthIsTheSmallestPositiveRoot) {
  // b = c = 0: the fast path gives 1/sqrt(a) exactly.
  for (double a : {0.25, 1.0, 7.0}) EXPECT_EQ(qv::tsc4a(a, 0.0, 0.0), 1.0 / std::sqrt(a));
  EXPECT_EQ(qv::tsc4a(0.0, 1.0, 0.0), 0.0);
  EXPECT_EQ(qv::tsc4a(-1.0, 1.0, -2.0), 0.0);
  std::mt19937 gen(43);
  std::uniform_real_distribution<double> ua(0.0, 4.0), ub(-3.0, 3.0);
  for (int trial = 0; trial < 300; ++trial) {
    const double a = ua(gen), b = ub(gen), c = ub(gen);
    const double s = qv::tsc4a(a, b, c);
    auto f = [&](double x) { return a * x * x + b * x * x * x + c * x * x * x * x; };
    if (s > 0.0) {
      EXPECT_NEAR(f(s), 1.0, 1e-9) << a << " " << b << " " << c;
    }
    // Below the root (or anywhere up to 10 when there is none) f stays under 1.
    const double top = s > 0.0 ? s * (1.0 - 1e-7) : 10.0;
    for (int i = 1; i <= 2000; ++i) ASSERT_LT(f(top * i / 2000.0), 1.0 + 1e-9) << a << " " << b << " " << c;
  }
  // The fast path agrees with the quartic just outside it.
  const double a = 2.0, b = 1e-4, c = 1e-5;
  const double fast = qv::tsc4a(a, b, c);
  EXPECT_NEAR(a * fast * fast + b * std::pow(fast, 3) + c * std::pow(fast, 4), 1.0, 1e-10);
}

// A unit tangent and a turning vector for N atoms.
void frame(Vec& v, Vec& g, int N, double curvature, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> nd;
  v.assign(3 * N, 0.0);
  g.assign(3 * N, 0.0);
  double vv = 0.0;
  for (double& x : v) {
    x = nd(gen);
    vv += x * x;
  }
  for (double& x : v) x /= std::sqrt(vv);
  for (double& x : g) x = nd(gen);
  double vg = 0.0, gg = 0.0;
  for (int i = 0; i < 3 * N; ++i) vg += v[i] * g[i];
  for (int i = 0; i < 3 * N; ++i) {
    g[i] -= vg * v[i];
    gg += g[i] * g[i];
  }
  for (double& x : g) x *= curvature / std::sqrt(gg);
  // a tangential part that circ_st must remove
  for (int i = 0; i < 3 * N; ++i) g[i] += 0.3 * v[i];
}

double largest_atom_move(const Vec& x) {
  double worst = 0.0;
  for (size_t a = 0; a < x.size() / 3; ++a)
    worst = std::max(worst, std::sqrt(x[3 * a] * x[3 * a] + x[3 * a + 1] * x[3 * a + 1] + x[3 * a + 2] * x[3 * a + 2]));
  return worst;
}

TEST(ArcSteps, LimitedStepMovesNoAtomBeyondL) {
  const int N = 6;
  const double L = 0.1;
  // Curvatures on the curved, nearly straight and straight branches.
  for (double k : {3.0, 0.5, 1e-4, 0.0}) {
    for (double amax : {0.05, 2.0}) {
      Vec v, g, x(3 * N);
      frame(v, g, N, k, 13);
      if (k == 0.0) g.assign(3 * N, 0.0);
      double s, curv;
      qv::circ_st(x.data(), v.data(), g.data(), nullptr, &s, nullptr, L, amax, &curv, 3 * N, 1);
      EXPECT_NEAR(curv, k, 1e-12);
      double vg = 0.0;
      for (int i = 0; i < 3 * N; ++i) vg += v[i] * g[i];
      EXPECT_NEAR(vg, 0.0, 1e-14);
      // x from the arc formula.
      for (int i = 0; i < 3 * N; ++i) {
        const double e = k > 0.0 ? std::sin(k * s) / k * v[i] + (1.0 - std::cos(k * s)) / (k * k) * g[i] : s * v[i];
        EXPECT_NEAR(x[i], e, 1e-13);
      }
      const double moved = largest_atom_move(x);
      // Either an atom moves exactly L or the turn reaches amax. The
      // nearly-straight branch solves the fourth-order expansion in s.
      const double tol = 1e-9;
      EXPECT_LE(moved, L * (1.0 + tol)) << k << " " << amax;
      if (std::fabs(k * s - amax) > 1e-12) EXPECT_NEAR(moved, L, L * tol) << k << " " << amax;
      else EXPECT_LE(moved, L);
    }
  }
}

TEST(ArcSteps, ChordStepAndReversal) {
  const int N = 4;
  Vec v, g, x(3 * N);
  frame(v, g, N, 2.0, 17);
  double s;
  // mode 0: the chord |x| is L.
  qv::circ_st(x.data(), v.data(), g.data(), nullptr, &s, nullptr, 0.3, 1.0, nullptr, 3 * N, 0);
  double xx = 0.0;
  for (double e : x) xx += e * e;
  EXPECT_NEAR(std::sqrt(xx), 0.3, 1e-14);
  EXPECT_NEAR(s, std::asin(0.3) , 1e-14);  // (2/k) asin(k L / 2), k = 2
  // mode < 0 with -L: opposite tangential part, same normal part.
  Vec xf(3 * N), xb(3 * N), g1 = g, g2 = g;
  qv::circ_st(xf.data(), v.data(), g1.data(), nullptr, nullptr, nullptr, 0.4, 1.0, nullptr, 3 * N, -1);
  qv::circ_st(xb.data(), v.data(), g2.data(), nullptr, nullptr, nullptr, -0.4, 1.0, nullptr, 3 * N, -1);
  double tf = 0.0, tb = 0.0;
  for (int i = 0; i < 3 * N; ++i) {
    tf += xf[i] * v[i];
    tb += xb[i] * v[i];
  }
  EXPECT_NEAR(tb, -tf, 1e-15);
  for (int i = 0; i < 3 * N; ++i) EXPECT_NEAR(xb[i] - tb * v[i], xf[i] - tf * v[i], 1e-15);
  // Straight line with mode 0: length L along v; the re-measured previous arc
  // is v.gref.
  Vec zero(3 * N, 0.0), ref(3 * N, 0.5);
  double ang, vr = 0.0;
  for (int i = 0; i < 3 * N; ++i) vr += v[i] * ref[i];
  qv::circ_st(x.data(), v.data(), zero.data(), ref.data(), &s, &ang, 0.25, 1.0, nullptr, 3 * N, 0);
  EXPECT_EQ(s, 0.25);
  EXPECT_NEAR(ang, vr, 1e-15);
  for (int i = 0; i < 3 * N; ++i) EXPECT_NEAR(x[i], 0.25 * v[i], 1e-16);
  // Curved: asin(k v.gref) / k.
  Vec g3 = g;
  qv::circ_st(x.data(), v.data(), g3.data(), ref.data(), &s, &ang, 0.25, 1.0, nullptr, 3 * N, 0);
  EXPECT_NEAR(ang, std::asin(2.0 * vr) / 2.0, 1e-14);
  // No chord longer than the diameter: the half circle.
  Vec g4 = g;
  qv::circ_st(x.data(), v.data(), g4.data(), nullptr, &s, nullptr, 5.0, 1.0, nullptr, 3 * N, 0);
  EXPECT_NEAR(s, kPi / 2.0, 1e-14);
}

TEST(ArcSteps, StraightLineLimitMovesTheLargestAtomExactlyL) {
  Vec v = {0.1, 0.2, 0.3, 0.6, -0.5, 0.2, 0.3, 0.1, -0.3}, g(9, 0.0);
  double vv = 0.0;
  for (double e : v) vv += e * e;
  for (double& e : v) e /= std::sqrt(vv);
  double s;
  qv::scmax(&s, v.data(), g.data(), 9, 0.0, 0.2, 1.0);
  const double big = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
  EXPECT_NEAR(s * big, 0.2, 1e-15);
}

}  // namespace
