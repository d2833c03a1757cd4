// The 00 and 01 pair kernels of the dd1 map: every variant form against
// central differences of the value or of the form it differentiates, in the
// state, the bond value and the position of the one-orbital atom; the
// forward and adjoint forms against each other; the hinge's zero region and
// the direction-free s hybrid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_td01.hpp"
#include "models/dm/dd1/dm_td11.hpp"

namespace qv {
namespace {

constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
constexpr double kH = 1e-5;
constexpr double beta = 1.4, omega = 0.9, l1 = 0.7, l4 = 0.6, k0 = 1.3;

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

// A state of the 01 pair and a perturbation of it.
struct State {
  double y1 = 0.3, Y[10] = {0.2, 0.05, 0.3, -0.04, 0.02, 0.25, 0.06, -0.03, 0.01, 0.35};
  double phi = 2.0;
  double R1[3] = {1.2, -0.4, 0.7}, R4[3] = {-0.1, 0.3, -0.2};
  double a[2];
  void set() {
    a[0] = std::cos(phi);
    a[1] = std::sin(phi);
  }
  State() { set(); }
};

const double kdy1 = 0.4, kdY[10] = {0.1, -0.3, 0.2, 0.5, -0.1, 0.3, 0.2, 0.4, -0.2, 0.1}, kdphi = 0.7;

// The state moved by t along the perturbation.
State moved(const State& s, double t) {
  State m = s;
  m.y1 += t * kdy1;
  for (int k = 0; k < 10; ++k) m.Y[k] += t * kdY[k];
  m.phi += t * kdphi;
  m.set();
  return m;
}

double value(const State& s, double b = beta) {
  double d;
  dm_td01(&d, &s.y1, s.Y, s.a, s.R1, s.R4, b, omega, l1, l4, k0);
  return d;
}

// The twelve adjoint outputs (gy1, gY4, gphi) at a state.
std::vector<double> adjoint(const State& s, double w, double b = beta, bool second = false) {
  std::vector<double> g(12);
  if (second)
    dm_tyd01b(&g[0], &g[1], &g[11], &w, &s.y1, s.Y, s.a, s.R1, s.R4, b, omega, l1, l4, k0);
  else
    dm_tyd01(&g[0], &g[1], &g[11], &w, &s.y1, s.Y, s.a, s.R1, s.R4, b, omega, l1, l4, k0);
  return g;
}

TEST(DmPairKernels01, StateForms) {
  const State s;
  const double w = 1.7;
  ASSERT_GT(value(s), 0.0);
  double dd;
  dm_txd01(&dd, &kdy1, kdY, &kdphi, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(dd, (value(moved(s, kH)) - value(moved(s, -kH))) / (2 * kH), 1e-8));
  // Forward and adjoint: w dd = gy1 dy1 + sum over the full block + gphi dphi.
  const std::vector<double> g = adjoint(s, w);
  double rhs = g[0] * kdy1 + g[11] * kdphi;
  for (int k = 0; k < 10; ++k) rhs += kF[k] * g[1 + k] * kdY[k];
  EXPECT_NEAR(w * dd, rhs, 1e-13);
  // The adjoint's derivative along the perturbation.
  std::vector<double> gx(12);
  dm_tyxd01(&gx[0], &gx[1], &gx[11], &w, &kdy1, kdY, &kdphi, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  const std::vector<double> gp = adjoint(moved(s, kH), w), gm = adjoint(moved(s, -kH), w);
  for (int k = 0; k < 12; ++k) EXPECT_TRUE(near(gx[k], (gp[k] - gm[k]) / (2 * kH), 1e-8)) << k;
  // A null angle perturbation counts as zero; a null angle gradient is not written.
  double d0, d1, zero = 0;
  dm_txd01(&d0, &kdy1, kdY, nullptr, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  dm_txd01(&d1, &kdy1, kdY, &zero, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_EQ(d0, d1);
}

TEST(DmPairKernels01, BondValueForms) {
  const State s;
  const double w = 1.7;
  double db, gb, hb, dgb;
  dm_td01b(&db, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(db, (value(s, beta + kH) - value(s, beta - kH)) / (2 * kH), 1e-8));
  dm_td01p(&gb, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_NEAR(gb, w * db, 1e-14);
  const auto p = [&](const State& t, double b) {
    double v;
    dm_td01p(&v, &w, &t.y1, t.Y, t.a, t.R1, t.R4, b, omega, l1, l4, k0);
    return v;
  };
  dm_td01pb(&hb, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(hb, (p(s, beta + kH) - p(s, beta - kH)) / (2 * kH), 1e-8));
  dm_txd01p(&dgb, &w, &kdy1, kdY, &kdphi, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(dgb, (p(moved(s, kH), beta) - p(moved(s, -kH), beta)) / (2 * kH), 1e-8));
  // The state gradient of w db against the difference of the adjoint over beta.
  const std::vector<double> g = adjoint(s, w, beta, true), ap = adjoint(s, w, beta + kH), am = adjoint(s, w, beta - kH);
  for (int k = 0; k < 12; ++k) EXPECT_TRUE(near(g[k], (ap[k] - am[k]) / (2 * kH), 1e-8)) << k;
}

TEST(DmPairKernels01, CoordinateForms) {
  const State s;
  const double w = 1.7;
  double dR[3], gR[3], gbR[3], hR[6], gy1R[3], gYR[30], gphiR[3];
  dm_td01x(dR, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  dm_td01g(gR, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  dm_td01px(gbR, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  dm_td01h(hR, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  dm_tyd01x(gy1R, gYR, gphiR, &w, &s.y1, s.Y, s.a, s.R1, s.R4, beta, omega, l1, l4, k0);
  for (int k = 0; k < 3; ++k) {
    State p = s, m = s;
    p.R1[k] += kH;
    m.R1[k] -= kH;
    EXPECT_TRUE(near(dR[k], (value(p) - value(m)) / (2 * kH), 1e-8));
    EXPECT_NEAR(gR[k], w * dR[k], 1e-14);
    double gbp, gbm, gp[3], gm[3];
    dm_td01p(&gbp, &w, &p.y1, p.Y, p.a, p.R1, p.R4, beta, omega, l1, l4, k0);
    dm_td01p(&gbm, &w, &m.y1, m.Y, m.a, m.R1, m.R4, beta, omega, l1, l4, k0);
    EXPECT_TRUE(near(gbR[k], (gbp - gbm) / (2 * kH), 1e-8));
    dm_td01g(gp, &w, &p.y1, p.Y, p.a, p.R1, p.R4, beta, omega, l1, l4, k0);
    dm_td01g(gm, &w, &m.y1, m.Y, m.a, m.R1, m.R4, beta, omega, l1, l4, k0);
    for (int l = 0; l <= k; ++l) EXPECT_TRUE(near(hR[k * (k + 1) / 2 + l], (gp[l] - gm[l]) / (2 * kH), 1e-7));
    const std::vector<double> ap = adjoint(p, w), am = adjoint(m, w);
    EXPECT_TRUE(near(gy1R[k], (ap[0] - am[0]) / (2 * kH), 1e-8));
    for (int e = 0; e < 10; ++e) EXPECT_TRUE(near(gYR[10 * k + e], (ap[1 + e] - am[1 + e]) / (2 * kH), 1e-8));
    EXPECT_TRUE(near(gphiR[k], (ap[11] - am[11]) / (2 * kH), 1e-8));
    // Moving both atoms together changes nothing.
    State t = s;
    for (int c = 0; c < 3; ++c) {
      t.R1[c] += 0.3;
      t.R4[c] += 0.3;
    }
    EXPECT_NEAR(value(t), value(s), 1e-14);
  }
  // The s hybrid (c = 1, s = 0) does not see the bond direction.
  State z = s;
  z.a[0] = 1;
  z.a[1] = 0;
  dm_td01x(dR, &z.y1, z.Y, z.a, z.R1, z.R4, beta, omega, l1, l4, k0);
  for (const double v : dR) EXPECT_EQ(v, 0.0);
}

TEST(DmPairKernels00, FormsAndTheZeroRegion) {
  const double yj = 0.3, yi = 0.5, w = 1.3, dyj = 0.4, dyi = -0.2;
  const auto v = [&](double a, double b, double bb) {
    double d;
    dm_td00(&d, &a, &b, bb, omega, l1, l4, k0);
    return d;
  };
  double dd, gj, gi, hj, hi, db, gb, hb, dgb, bj, bi;
  dm_txd00(&dd, &dyj, &dyi, &yj, &yi, beta, omega, l1, l4, k0);
  EXPECT_TRUE(
      near(dd, (v(yj + kH * dyj, yi + kH * dyi, beta) - v(yj - kH * dyj, yi - kH * dyi, beta)) / (2 * kH), 1e-8));
  dm_tyd00(&gj, &gi, &w, &yj, &yi, beta, omega, l1, l4, k0);
  EXPECT_NEAR(w * dd, gj * dyj + gi * dyi, 1e-14);
  dm_tyxd00(&hj, &hi, &w, &dyj, &dyi, &yj, &yi, beta, omega, l1, l4, k0);
  double pj, pi, mj, mi;
  const double yjp = yj + kH * dyj, yip = yi + kH * dyi, yjm = yj - kH * dyj, yim = yi - kH * dyi;
  dm_tyd00(&pj, &pi, &w, &yjp, &yip, beta, omega, l1, l4, k0);
  dm_tyd00(&mj, &mi, &w, &yjm, &yim, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(hj, (pj - mj) / (2 * kH), 1e-8));
  EXPECT_TRUE(near(hi, (pi - mi) / (2 * kH), 1e-8));
  dm_td00b(&db, &yj, &yi, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(db, (v(yj, yi, beta + kH) - v(yj, yi, beta - kH)) / (2 * kH), 1e-8));
  dm_td00p(&gb, &w, &yj, &yi, beta, omega, l1, l4, k0);
  EXPECT_NEAR(gb, w * db, 1e-14);
  dm_td00pb(&hb, &w, &yj, &yi, beta, omega, l1, l4, k0);
  double gbp, gbm;
  dm_td00p(&gbp, &w, &yj, &yi, beta + kH, omega, l1, l4, k0);
  dm_td00p(&gbm, &w, &yj, &yi, beta - kH, omega, l1, l4, k0);
  EXPECT_TRUE(near(hb, (gbp - gbm) / (2 * kH), 1e-8));
  dm_txd00p(&dgb, &w, &dyj, &dyi, &yj, &yi, beta, omega, l1, l4, k0);
  dm_td00p(&gbp, &w, &yjp, &yip, beta, omega, l1, l4, k0);
  dm_td00p(&gbm, &w, &yjm, &yim, beta, omega, l1, l4, k0);
  EXPECT_TRUE(near(dgb, (gbp - gbm) / (2 * kH), 1e-8));
  dm_tyd00b(&bj, &bi, &w, &yj, &yi, beta, omega, l1, l4, k0);
  dm_tyd00(&pj, &pi, &w, &yj, &yi, beta + kH, omega, l1, l4, k0);
  dm_tyd00(&mj, &mi, &w, &yj, &yi, beta - kH, omega, l1, l4, k0);
  EXPECT_TRUE(near(bj, (pj - mj) / (2 * kH), 1e-8));
  // x <= 0: the value and every form vanish.
  const double big = 5.0;
  EXPECT_EQ(v(big, big, beta), 0.0);
  dm_tyd00(&gj, &gi, &w, &big, &big, beta, omega, l1, l4, k0);
  EXPECT_EQ(gj, 0.0);
  EXPECT_EQ(gi, 0.0);
}

// A pair of two four-orbital atoms with its parameters and a perturbation.
struct Pair11 {
  double Yj[10] = {0.3, 0.05, 0.4, -0.04, 0.02, 0.35, 0.06, -0.03, 0.01, 0.45};
  double Yi[10] = {0.25, -0.06, 0.3, 0.05, -0.03, 0.5, -0.02, 0.04, 0.02, 0.28};
  double phij = 1.9, phii = 2.2, aj[2], ai[2];
  double Rj[3] = {1.1, -0.3, 0.6}, Ri[3] = {-0.2, 0.4, -0.3}, a[3] = {0.2, 0.9, -0.3};
  double bs = 1.6, bp = 1.2, ws = 0.9, wp = 0.8, lj = 0.7, li = 0.6, k0 = 1.3, k1 = 1.1, k2 = 0.9;
  void set() {
    aj[0] = std::cos(phij);
    aj[1] = std::sin(phij);
    ai[0] = std::cos(phii);
    ai[1] = std::sin(phii);
  }
  Pair11() {
    set();
    dm_x1ij(a, Rj, Ri);
  }
  std::vector<double> value() const {
    std::vector<double> d(4);
    dm_td11(d.data(), Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
    return d;
  }
  // gYj, gYi, gphij, gphii as one vector of 22.
  std::vector<double> adjoint(const double* w, bool bond = false) const {
    std::vector<double> g(42);
    if (bond) {
      dm_tyd11b(&g[0], &g[20], &g[40], &g[41], w, Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
    } else {
      dm_tyd11(&g[0], &g[10], &g[20], &g[21], w, Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
      g.resize(22);
    }
    return g;
  }
  std::vector<double> bond_adjoint(const double* w) const {
    std::vector<double> g(2);
    dm_td11p(g.data(), w, Yj, Yi, aj, ai, a, Rj, Ri, bs, bp, ws, wp, lj, li, k0, k1, k2);
    return g;
  }
};

const double kdYj[10] = {0.1, -0.3, 0.2, 0.5, -0.1, 0.3, 0.2, 0.4, -0.2, 0.1};
const double kdYi[10] = {-0.2, 0.1, 0.3, -0.1, 0.2, -0.4, 0.1, 0.2, 0.3, -0.3};
const double kdphij = 0.6, kdphii = -0.4;
const double kw4[4] = {1.3, 0.7, -0.5, 0.9};

Pair11 moved11(const Pair11& p, double t) {
  Pair11 m = p;
  for (int k = 0; k < 10; ++k) {
    m.Yj[k] += t * kdYj[k];
    m.Yi[k] += t * kdYi[k];
  }
  m.phij += t * kdphij;
  m.phii += t * kdphii;
  m.set();
  return m;
}

TEST(DmPairKernels11, StateForms) {
  const Pair11 p;
  ASSERT_GT(p.value()[0], 0.0);
  double dd[4];
  dm_txd11(dd, kdYj, kdYi, &kdphij, &kdphii, p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj, p.Ri, p.bs, p.bp, p.ws, p.wp, p.lj,
           p.li, p.k0, p.k1, p.k2);
  const std::vector<double> vp = moved11(p, kH).value(), vm = moved11(p, -kH).value();
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(dd[k], (vp[k] - vm[k]) / (2 * kH), 1e-8)) << k;
  const std::vector<double> g = p.adjoint(kw4);
  double lhs = 0, rhs = g[20] * kdphij + g[21] * kdphii;
  for (int k = 0; k < 4; ++k) lhs += kw4[k] * dd[k];
  for (int k = 0; k < 10; ++k) rhs += kF[k] * (g[k] * kdYj[k] + g[10 + k] * kdYi[k]);
  EXPECT_NEAR(lhs, rhs, 1e-13);
  std::vector<double> gx(22);
  dm_tyxd11(&gx[0], &gx[10], &gx[20], &gx[21], kw4, kdYj, kdYi, &kdphij, &kdphii, p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj,
            p.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1, p.k2);
  const std::vector<double> gp = moved11(p, kH).adjoint(kw4), gm = moved11(p, -kH).adjoint(kw4);
  for (int k = 0; k < 22; ++k) EXPECT_TRUE(near(gx[k], (gp[k] - gm[k]) / (2 * kH), 1e-7)) << k;
  // The frame: -a changes nothing, b in place of a gives (bb, -ab, aa).
  Pair11 q = p;
  for (double& v : q.a) v = -v;
  const std::vector<double> v0 = p.value(), vq = q.value();
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(vq[k], v0[k], 1e-14);
  double e[3], r = 0;
  for (int k = 0; k < 3; ++k) r += (p.Rj[k] - p.Ri[k]) * (p.Rj[k] - p.Ri[k]);
  for (int k = 0; k < 3; ++k) e[k] = (p.Rj[k] - p.Ri[k]) / std::sqrt(r);
  q.a[0] = p.a[1] * e[2] - p.a[2] * e[1];
  q.a[1] = p.a[2] * e[0] - p.a[0] * e[2];
  q.a[2] = p.a[0] * e[1] - p.a[1] * e[0];
  const std::vector<double> vb = q.value();
  EXPECT_NEAR(vb[1], v0[3], 1e-13);
  EXPECT_NEAR(vb[2], -v0[2], 1e-13);
  EXPECT_NEAR(vb[3], v0[1], 1e-13);
}

TEST(DmPairKernels11, BondValueForms) {
  const Pair11 p;
  double db[8], hb[4], dgb[2];
  dm_td11b(db, p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj, p.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1, p.k2);
  for (const int bond : {0, 1}) {
    Pair11 u = p, m = p;
    (bond ? u.bp : u.bs) += kH;
    (bond ? m.bp : m.bs) -= kH;
    const std::vector<double> vu = u.value(), vm = m.value();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(db[4 * bond + k], (vu[k] - vm[k]) / (2 * kH), 1e-8)) << bond << k;
    const std::vector<double> gu = u.bond_adjoint(kw4), gm = m.bond_adjoint(kw4);
    dm_td11pb(hb, kw4, p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj, p.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1, p.k2);
    for (int c = 0; c < 2; ++c) EXPECT_TRUE(near(hb[2 * bond + c], (gu[c] - gm[c]) / (2 * kH), 1e-7)) << bond << c;
    // The state gradients of the bond-value adjoint.
    const std::vector<double> g = p.adjoint(kw4, true), au = u.adjoint(kw4), am = m.adjoint(kw4);
    for (int A = 0; A < 2; ++A)
      for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(near(g[20 * A + 10 * bond + k], (au[10 * A + k] - am[10 * A + k]) / (2 * kH), 1e-7))
            << bond << A << k;
    if (bond == 0) {
      EXPECT_TRUE(near(g[40], (au[20] - am[20]) / (2 * kH), 1e-7));
      EXPECT_TRUE(near(g[41], (au[21] - am[21]) / (2 * kH), 1e-7));
    }
  }
  dm_txd11p(dgb, kw4, kdYj, kdYi, &kdphij, &kdphii, p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj, p.Ri, p.bs, p.bp, p.ws, p.wp,
            p.lj, p.li, p.k0, p.k1, p.k2);
  const std::vector<double> gu = moved11(p, kH).bond_adjoint(kw4), gm = moved11(p, -kH).bond_adjoint(kw4);
  for (int c = 0; c < 2; ++c) EXPECT_TRUE(near(dgb[c], (gu[c] - gm[c]) / (2 * kH), 1e-7)) << c;
}

TEST(DmPairKernels11, CoordinateForms) {
  const Pair11 p;
  double dR[12], gR[3], hR[6], gbR[6], gYjR[30], gYiR[30], gpjR[3], gpiR[3];
  const auto args = [&](auto f, auto... out) {
    f(out..., p.Yj, p.Yi, p.aj, p.ai, p.a, p.Rj, p.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1, p.k2);
  };
  args(dm_td11x, dR);
  args(dm_td11g, gR, kw4);
  args(dm_td11h, hR, kw4);
  args(dm_td11px, gbR, kw4);
  args(dm_tyd11x, gYjR, gYiR, gpjR, gpiR, kw4);
  for (int c = 0; c < 3; ++c) {
    // Values at displaced Rj with the axis re-projected there.
    Pair11 u = p, m = p;
    u.Rj[c] += kH;
    m.Rj[c] -= kH;
    dm_x1ij(u.a, u.Rj, u.Ri);
    dm_x1ij(m.a, m.Rj, m.Ri);
    const std::vector<double> vu = u.value(), vm = m.value();
    double g = 0;
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(near(dR[4 * c + k], (vu[k] - vm[k]) / (2 * kH), 1e-8)) << c << k;
      g += kw4[k] * dR[4 * c + k];
    }
    EXPECT_NEAR(gR[c], g, 1e-13);
    const std::vector<double> bu = u.bond_adjoint(kw4), bm = m.bond_adjoint(kw4);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(near(gbR[2 * c + k], (bu[k] - bm[k]) / (2 * kH), 1e-7)) << c << k;
    const std::vector<double> au = u.adjoint(kw4), am = m.adjoint(kw4);
    for (int k = 0; k < 10; ++k) {
      EXPECT_TRUE(near(gYjR[10 * c + k], (au[k] - am[k]) / (2 * kH), 1e-7)) << c << k;
      EXPECT_TRUE(near(gYiR[10 * c + k], (au[10 + k] - am[10 + k]) / (2 * kH), 1e-7)) << c << k;
    }
    EXPECT_TRUE(near(gpjR[c], (au[20] - am[20]) / (2 * kH), 1e-7));
    EXPECT_TRUE(near(gpiR[c], (au[21] - am[21]) / (2 * kH), 1e-7));
    // The second derivative: of the energy with the axis re-projected from
    // one fixed vector (the gradient form re-projects what it is given).
    Pair11 hu = p, hm = p;
    hu.Rj[c] += kH;
    hm.Rj[c] -= kH;
    double gu[3], gm[3];
    dm_td11g(gu, kw4, hu.Yj, hu.Yi, hu.aj, hu.ai, p.a, hu.Rj, hu.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1,
             p.k2);
    dm_td11g(gm, kw4, hm.Yj, hm.Yi, hm.aj, hm.ai, p.a, hm.Rj, hm.Ri, p.bs, p.bp, p.ws, p.wp, p.lj, p.li, p.k0, p.k1,
             p.k2);
    for (int l = 0; l <= c; ++l) EXPECT_TRUE(near(hR[c * (c + 1) / 2 + l], (gu[l] - gm[l]) / (2 * kH), 1e-7)) << c << l;
  }
}

}  // namespace
}  // namespace qv
