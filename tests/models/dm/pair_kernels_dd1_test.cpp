// The 00 and 01 pair kernels of the dd1 map: every variant form against
// central differences of the value or of the form it differentiates, in the
// state, the bond value and the position of the one-orbital atom; the
// forward and adjoint forms against each other; the hinge's zero region and
// the direction-free s hybrid.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/dm/dd1/dm_td01.hpp"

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
  EXPECT_TRUE(near(dd, (v(yj + kH * dyj, yi + kH * dyi, beta) - v(yj - kH * dyj, yi - kH * dyi, beta)) / (2 * kH),
                   1e-8));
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

}  // namespace
}  // namespace qv
