// Per-atom pair sums of the dd1 map and the pair kernels under them:
// closed forms on an axis, the transpose identity <Y, S(v)> = <S^T Y, v>
// under the trace product, and every coordinate form against central
// differences with the pair axes re-projected at each displaced point (as
// the model does after a move); the atomic diagonal quantities against
// their closed forms and their linearisation against differences; the
// start values and axis vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_cdd.hpp"
#include "models/dm/dd1/dm_dd01.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dm_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};  // trace-product weights
constexpr double kStep = 1e-5;

class DmPairSums : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

double wdot(const double* W, const double* B) {
  double s = 0;
  for (int k = 0; k < 10; ++k) s += kF[k] * W[k] * B[k];
  return s;
}

// Trace contraction of two pair-sum vectors.
double sum_dot(const double* Y, const double* S, const std::vector<int32_t>& codes) {
  double s = 0;
  for (size_t a = 0, o = 0; a < codes.size(); o += codes[a] ? 20 : 2, ++a)
    s += codes[a] ? wdot(Y + o, S + o) + wdot(Y + o + 10, S + o + 10) : Y[o] * S[o];
  return s;
}

struct Rand {
  std::mt19937 g{93};
  std::uniform_real_distribution<double> u{-1.0, 1.0};
  std::vector<double> vec(size_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = u(g);
    return v;
  }
};

// A unit vector perpendicular to R1 - R2.
std::vector<double> perpendicular(const double* R1, const double* R2) {
  std::vector<double> u = {0.3, -0.8, 0.5};
  dm_x1ij(u.data(), R1, R2);
  return u;
}

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

constexpr double kR1[3] = {0.41, -0.27, 1.33}, kR2[3] = {-0.62, 0.35, 0.08};

TEST_F(DmPairSums, MixedPairOnAnAxisAndItsForms) {
  // One-orbital atom above the four-orbital one on z: (1, 1, 1, 0, ...).
  const double up[3] = {0, 0, 1.7}, origin[3] = {0, 0, 0}, h = 0.8;
  double V[10];
  dm_cdd01(V, &h, up, origin);
  const double ref[10] = {h, h, h, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(V[k], ref[k], 1e-15);
  // The bond-amplitude form squares its amplitude, whatever its sign.
  const double a = -0.6, a2 = a * a;
  double Vb[10];
  dm_cddb01(Vb, &a, kR1, kR2);
  dm_cdd01(V, &a2, kR1, kR2);
  for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(Vb[k], V[k]);
  // Unit weights: 1 at s-s, twice the component of n at an s-p place.
  double y, W[10] = {1};
  dm_cydd01(&y, W, up, origin);
  EXPECT_NEAR(y, 1.0, 1e-15);
  W[0] = 0;
  W[1] = 1;
  dm_cydd01(&y, W, up, origin);
  EXPECT_NEAR(y, 2.0, 1e-15);

  Rand r;
  const std::vector<double> Wr = r.vec(10);
  const double x = 0.7;
  double X[30], g[3], gx[3], H[6];
  dm_cdd01x(X, &x, kR1, kR2);
  dm_cydd01x(gx, Wr.data(), kR1, kR2);
  dm_cdd01g(g, Wr.data(), &x, kR1, kR2);
  dm_cdd01h(H, Wr.data(), &x, kR1, kR2);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {kR1[0], kR1[1], kR1[2]}, m[3] = {kR1[0], kR1[1], kR1[2]};
    p[k] += kStep;
    m[k] -= kStep;
    double Vp[10], Vm[10], yp, ym, gp[3], gm[3];
    dm_cdd01(Vp, &x, p, kR2);
    dm_cdd01(Vm, &x, m, kR2);
    for (int e = 0; e < 10; ++e) EXPECT_TRUE(near(X[10 * k + e], (Vp[e] - Vm[e]) / (2 * kStep), 1e-8)) << k << e;
    dm_cydd01(&yp, Wr.data(), p, kR2);
    dm_cydd01(&ym, Wr.data(), m, kR2);
    EXPECT_TRUE(near(gx[k], (yp - ym) / (2 * kStep), 1e-8));
    EXPECT_NEAR(g[k], x * gx[k], 1e-14);
    dm_cdd01g(gp, Wr.data(), &x, p, kR2);
    dm_cdd01g(gm, Wr.data(), &x, m, kR2);
    for (int l = 0; l <= k; ++l) EXPECT_TRUE(near(H[k * (k + 1) / 2 + l], (gp[l] - gm[l]) / (2 * kStep), 1e-7));
  }
}

TEST_F(DmPairSums, FourOrbitalPairClosedFormsAndDifferences) {
  const std::vector<double> u = perpendicular(kR1, kR2);
  double e[3], r = 0;
  for (int k = 0; k < 3; ++k) r += (kR1[k] - kR2[k]) * (kR1[k] - kR2[k]);
  for (int k = 0; k < 3; ++k) e[k] = (kR1[k] - kR2[k]) / std::sqrt(r);
  // (h, q, 0, q): q times the projector off the bond on the p-p places;
  // the axial blocks differ in the sign of their s-p places only.
  const double t[4] = {0.9, 0.35, 0, 0.35};
  double C[10], Va[10], Vb[10];
  dm_cdd11(C, Va, Vb, t, u.data(), kR1, kR2);
  constexpr int cart[4] = {-1, 2, 0, 1}, row[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3},
                col[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
  for (int k = 0; k < 10; ++k) {
    const bool sp = col[k] == 0 && k != 0;
    EXPECT_NEAR(Va[k], sp ? -Vb[k] : Vb[k], 1e-15);
    if (col[k] == 0) {
      EXPECT_EQ(C[k], 0.0);
      continue;
    }
    const int a = cart[row[k]], b = cart[col[k]];
    EXPECT_NEAR(C[k], t[1] * ((a == b ? 1 : 0) - e[a] * e[b]), 1e-14);
  }
  // The transposed product against the contraction, which is linear in t.
  Rand rnd;
  const std::vector<double> Wc = rnd.vec(10), Wa = rnd.vec(10), Wb = rnd.vec(10), tr = rnd.vec(4);
  double y[4];
  dm_cydd11(y, Wc.data(), Wa.data(), Wb.data(), u.data(), kR1, kR2);
  dm_cdd11(C, Va, Vb, tr.data(), u.data(), kR1, kR2);
  EXPECT_NEAR(y[0] * tr[0] + y[1] * tr[1] + y[2] * tr[2] + y[3] * tr[3],
              wdot(Wc.data(), C) + wdot(Wa.data(), Va) + wdot(Wb.data(), Vb), 1e-13);
  // Coordinate forms against differences with u re-projected after the move.
  double XC[30], Xa[30], Xb[30], G[12], g[3], H[6];
  dm_cdd11x(XC, Xa, Xb, tr.data(), u.data(), kR1, kR2);
  dm_cydd11x(G, Wc.data(), Wa.data(), Wb.data(), u.data(), kR1, kR2);
  dm_cdd11g(g, Wc.data(), Wa.data(), Wb.data(), tr.data(), u.data(), kR1, kR2);
  dm_cdd11h(H, Wc.data(), Wa.data(), Wb.data(), tr.data(), u.data(), kR1, kR2);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {kR1[0], kR1[1], kR1[2]}, m[3] = {kR1[0], kR1[1], kR1[2]};
    p[k] += kStep;
    m[k] -= kStep;
    std::vector<double> up = u, um = u;
    dm_x1ij(up.data(), p, kR2);
    dm_x1ij(um.data(), m, kR2);
    double Cp[10], Cm[10], Vap[10], Vam[10], Vbp[10], Vbm[10], yp[4], ym[4], gp[3], gm[3];
    dm_cdd11(Cp, Vap, Vbp, tr.data(), up.data(), p, kR2);
    dm_cdd11(Cm, Vam, Vbm, tr.data(), um.data(), m, kR2);
    for (int e2 = 0; e2 < 10; ++e2) {
      EXPECT_TRUE(near(XC[10 * k + e2], (Cp[e2] - Cm[e2]) / (2 * kStep), 1e-8)) << k << " " << e2;
      EXPECT_TRUE(near(Xa[10 * k + e2], (Vap[e2] - Vam[e2]) / (2 * kStep), 1e-8));
      EXPECT_TRUE(near(Xb[10 * k + e2], (Vbp[e2] - Vbm[e2]) / (2 * kStep), 1e-8));
    }
    dm_cydd11(yp, Wc.data(), Wa.data(), Wb.data(), up.data(), p, kR2);
    dm_cydd11(ym, Wc.data(), Wa.data(), Wb.data(), um.data(), m, kR2);
    double gref = 0;
    for (int v = 0; v < 4; ++v) {
      EXPECT_TRUE(near(G[4 * k + v], (yp[v] - ym[v]) / (2 * kStep), 1e-8));
      gref += tr[v] * (yp[v] - ym[v]) / (2 * kStep);
    }
    EXPECT_TRUE(near(g[k], gref, 1e-8));
    // The second derivative is that of the energy with u re-projected from
    // one fixed vector (the gradient form re-projects the vector it is given).
    dm_cdd11g(gp, Wc.data(), Wa.data(), Wb.data(), tr.data(), u.data(), p, kR2);
    dm_cdd11g(gm, Wc.data(), Wa.data(), Wb.data(), tr.data(), u.data(), m, kR2);
    for (int l = 0; l <= k; ++l) EXPECT_TRUE(near(H[k * (k + 1) / 2 + l], (gp[l] - gm[l]) / (2 * kStep), 1e-7));
  }
}

struct Molecule {
  std::vector<int32_t> codes;
  std::vector<double> xyz;
};

// A bent chain with every pair code: 4-orbital atoms 0, 2, 3, one-orbital 1, 4.
Molecule chain() {
  return {{1, 0, 1, 1, 0}, {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9}};
}

TEST_F(DmPairSums, SumsAreTheTransposeOfTheirAdjoint) {
  const Molecule m = chain();
  const int n = 5;
  const DmDd1Sizes s = dm_dd1_sizes(m.codes.data(), n);
  std::vector<double> axes(s.axes);
  dm_x0b1(axes.data(), m.xyz.data(), m.codes.data(), n);
  Rand r;
  const std::vector<double> d = r.vec(s.L);
  std::vector<double> Y = r.vec(2 * s.h), S(2 * s.h, 0.0), g(s.L, 0.0);
  dm_cadd1(S.data(), d.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  dm_caydd1(g.data(), Y.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  double gd = 0;
  for (int k = 0; k < s.L; ++k) gd += g[k] * d[k];
  EXPECT_NEAR(gd, sum_dot(Y.data(), S.data(), m.codes), 1e-12);
  // The second double of a one-orbital entry is never written; the
  // perpendicular s row stays zero.
  EXPECT_EQ(S[2 * 10 + 1], 0.0);
  for (const int k : {0, 1, 3, 6}) EXPECT_EQ(S[k], 0.0);
  // n = 1: nothing.
  std::vector<double> one(20, 0.0);
  dm_cadd1(one.data(), d.data(), axes.data(), m.xyz.data(), m.codes.data(), 1);
  for (const double v : one) EXPECT_EQ(v, 0.0);
}

TEST_F(DmPairSums, CoordinateFormsAgreeWithDifferences) {
  const Molecule m = chain();
  const int n = 5, N = 3 * n;
  const DmDd1Sizes s = dm_dd1_sizes(m.codes.data(), n);
  std::vector<double> axes(s.axes);
  dm_x0b1(axes.data(), m.xyz.data(), m.codes.data(), n);
  Rand r;
  const std::vector<double> d = r.vec(s.L), Y = r.vec(2 * s.h);
  const int64_t ls = 2 * s.h;
  std::vector<double> Sx(N * ls, 0.0), gx(N * int64_t{s.L}, 0.0), g(N, 0.0), H(N * (N + 1) / 2, 0.0);
  dm_cadd1x(Sx.data(), d.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  dm_caydd1x(gx.data(), Y.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  dm_cadd1g(g.data(), Y.data(), d.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  dm_cadd1h(H.data(), Y.data(), d.data(), axes.data(), m.xyz.data(), m.codes.data(), n);
  for (int c = 0; c < N; ++c) {
    std::vector<double> Sp(ls, 0.0), Sm(ls, 0.0), gp(s.L, 0.0), gm(s.L, 0.0), Gp(N, 0.0), Gm(N, 0.0);
    for (const int sign : {1, -1}) {
      std::vector<double> x = m.xyz, ax = axes;
      x[c] += sign * kStep;
      dm_x1b1(ax.data(), x.data(), m.codes.data(), n);
      dm_cadd1((sign > 0 ? Sp : Sm).data(), d.data(), ax.data(), x.data(), m.codes.data(), n);
      dm_caydd1((sign > 0 ? gp : gm).data(), Y.data(), ax.data(), x.data(), m.codes.data(), n);
      dm_cadd1g((sign > 0 ? Gp : Gm).data(), Y.data(), d.data(), axes.data(), x.data(), m.codes.data(), n);
    }
    for (int64_t k = 0; k < ls; ++k) EXPECT_TRUE(near(Sx[c * ls + k], (Sp[k] - Sm[k]) / (2 * kStep), 1e-8));
    for (int k = 0; k < s.L; ++k) EXPECT_TRUE(near(gx[c * s.L + k], (gp[k] - gm[k]) / (2 * kStep), 1e-8));
    // The gradient is the contraction of Y with the sum derivatives.
    EXPECT_NEAR(g[c], sum_dot(Y.data(), Sx.data() + c * ls, m.codes), 1e-12);
    for (int l = 0; l <= c; ++l) EXPECT_TRUE(near(H[c * (c + 1) / 2 + l], (Gp[l] - Gm[l]) / (2 * kStep), 1e-7));
  }
}

// The largest differences the check routines print, one per coordinate.
std::vector<double> printed_max(const std::string& out) {
  std::vector<double> v;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 4))
    v.push_back(std::stod(out.substr(at + 4)));
  return v;
}

TEST_F(DmPairSums, CheckRoutinesPrintSmallDifferences) {
  const std::vector<int32_t> codes = {1, 0, 1};
  const std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5};
  const DmDd1Sizes s = dm_dd1_sizes(codes.data(), 3);
  std::vector<double> axes(s.axes);
  dm_x0b1(axes.data(), xyz.data(), codes.data(), 3);
  Rand r;
  const std::vector<double> d = r.vec(s.L), Y = r.vec(2 * s.h);
  for (const bool adjoint : {false, true}) {
    testing::internal::CaptureStdout();
    if (adjoint)
      dm_caydd1x_test(Y.data(), axes.data(), xyz.data(), codes.data(), 3);
    else
      dm_cadd1x_test(d.data(), axes.data(), xyz.data(), codes.data(), 3);
    const std::vector<double> m = printed_max(testing::internal::GetCapturedStdout());
    ASSERT_EQ(m.size(), 9u);
    for (const double v : m) EXPECT_LT(v, 1e-7);
  }
}

TEST_F(DmPairSums, AtomicDiagonalQuantities) {
  const std::vector<int32_t> codes = {0, 1};
  // One-orbital atom with P = 1 and a four-orbital atom with P = I: E unchanged.
  const double P[11] = {1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  double E[11] = {0, 0.3, -0.2, 0.1, 0.4, 0.5, -0.6, 0.7, 0.2, -0.1, 0.9};
  const std::vector<double> E0(E, E + 11);
  dm_f0dd1(E, P, codes.data(), 2, 1);
  for (int k = 0; k < 11; ++k) EXPECT_NEAR(E[k], E0[k], 1e-15);
  // The linearisation along X equals the difference quotient of either flag.
  Rand r;
  const std::vector<double> Pr = r.vec(11), X = r.vec(11);
  for (const int flag : {0, 1}) {
    std::vector<double> lin(11, 0.0), ep(11, 0.0), em(11, 0.0), pp = Pr, pm = Pr;
    for (int k = 0; k < 11; ++k) {
      pp[k] += kStep * X[k];
      pm[k] -= kStep * X[k];
    }
    dm_f0dd1(ep.data(), pp.data(), codes.data(), 2, flag);
    dm_f0dd1(em.data(), pm.data(), codes.data(), 2, flag);
    dm_f0dx1(lin.data(), X.data(), Pr.data(), codes.data(), 2, 1);
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(lin[k], (ep[k] - em[k]) / (2 * kStep), 1e-9);
  }
  // Two interleaved block vectors: the four-orbital blocks start at 2 and 12.
  std::vector<double> V(22, 1.0);
  dm_2dd1(V.data(), codes.data(), 2, 2);
  for (int k = 0; k < 22; ++k) {
    const int e = (k - 2) % 10;
    const bool off = k >= 2 && (e == 1 || e == 3 || e == 4 || e == 6 || e == 7 || e == 8);
    EXPECT_EQ(V[k], off ? 2.0 : 1.0) << k;
  }
}

TEST_F(DmPairSums, StartValuesAndAxes) {
  double v[3];
  const double ra[3] = {0, 0, 2}, rb[3] = {0, 0, 0};
  dm_x0ij(v, ra, rb);
  EXPECT_NEAR(v[0], 1.0, 1e-15);
  EXPECT_NEAR(v[1], 0.0, 1e-15);
  EXPECT_NEAR(v[2], 0.0, 1e-15);
  dm_x0ij(v, kR1, kR2);
  double dotv = 0, norm = 0;
  for (int k = 0; k < 3; ++k) {
    dotv += v[k] * (kR1[k] - kR2[k]);
    norm += v[k] * v[k];
  }
  EXPECT_NEAR(dotv, 0.0, 1e-15);
  EXPECT_NEAR(norm, 1.0, 1e-15);
  double cs[4];
  EXPECT_NEAR(dm_c0a(cs, 2, -0.5), 0.8660254037844386, 1e-16);
  EXPECT_EQ(cs[2], -0.5);
  EXPECT_NEAR(dm_c0a(cs, 0, -0.5), 0.8660254037844386, 1e-16);
  // Codes (1, 0, 1): pairs (1,0) 01, (2,0) 11, (2,1) 01.
  const int32_t codes[3] = {1, 0, 1};
  const double b[4] = {0.4, 0.6, 0.8, 0.2};
  double d[6];
  dm_t0x(d, b, codes, 3);
  const double ref[6] = {0.4, 0.6, 0.4, 0, 0.4, 0.2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(d[k], ref[k]);
}

TEST_F(DmPairSums, MixedPairDensityBlock) {
  Rand r;
  const std::vector<double> W = r.vec(10);
  const double t = 0.8, w1 = 0.6, phi = 1.9, dt = 0.3, dphi = -0.7;
  const double cs[2] = {std::cos(phi), std::sin(phi)};
  double q, B[10], q1, B1[10];
  // Trace t at any angle; twice the block at (0, 1) is the plain pair sum.
  dm_dd01(&q, B, &t, cs, kR1, kR2);
  EXPECT_EQ(q, t);
  EXPECT_NEAR(B[0] + B[2] + B[5] + B[9], t, 1e-15);
  const double one = 1, half[2] = {0, 1};
  double V[10];
  dm_dd01(&q, B1, &one, half, kR1, kR2);
  dm_cdd01(V, &one, kR1, kR2);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(V[k], 2 * B1[k], 1e-15);
  const auto block = [&](double tt, double ph, const double* R1, double* out) {
    const double c2[2] = {std::cos(ph), std::sin(ph)};
    double qq;
    dm_dd01(&qq, out, &tt, c2, R1, kR2);
  };
  const auto adj = [&](double tt, double ph, const double* R1, double* g) {
    const double c2[2] = {std::cos(ph), std::sin(ph)};
    dm_dy01(g, g + 1, &w1, W.data(), &tt, c2, R1, kR2);
  };
  dm_dx01(&q1, B1, &dt, &dphi, &t, cs, kR1, kR2);
  double Bp[10], Bm[10];
  block(t + kStep * dt, phi + kStep * dphi, kR1, Bp);
  block(t - kStep * dt, phi - kStep * dphi, kR1, Bm);
  EXPECT_EQ(q1, dt);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(near(B1[k], (Bp[k] - Bm[k]) / (2 * kStep), 1e-8));
  double g[2];
  adj(t, phi, kR1, g);
  EXPECT_NEAR(g[0] * dt + g[1] * dphi, w1 * dt + wdot(W.data(), B1), 1e-14);
  double h[2] = {0, 0}, gp[2], gm[2];
  dm_dyx01(h, h + 1, &dt, &dphi, &w1, W.data(), &t, cs, kR1, kR2);
  adj(t + kStep * dt, phi + kStep * dphi, kR1, gp);
  adj(t - kStep * dt, phi - kStep * dphi, kR1, gm);
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(near(h[k], (gp[k] - gm[k]) / (2 * kStep), 1e-8));
  double X[30], Gt[3], Gp[3], gR[3], H[6];
  dm_dd01x(X, &t, cs, kR1, kR2);
  dm_dy01x(Gt, Gp, W.data(), &t, cs, kR1, kR2);
  dm_dd01g(gR, W.data(), &t, cs, kR1, kR2);
  dm_dd01h(H, W.data(), &t, cs, kR1, kR2);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {kR1[0], kR1[1], kR1[2]}, m[3] = {kR1[0], kR1[1], kR1[2]};
    p[k] += kStep;
    m[k] -= kStep;
    block(t, phi, p, Bp);
    block(t, phi, m, Bm);
    for (int e = 0; e < 10; ++e) EXPECT_TRUE(near(X[10 * k + e], (Bp[e] - Bm[e]) / (2 * kStep), 1e-8));
    EXPECT_TRUE(near(gR[k], (wdot(W.data(), Bp) - wdot(W.data(), Bm)) / (2 * kStep), 1e-8));
    adj(t, phi, p, gp);
    adj(t, phi, m, gm);
    EXPECT_TRUE(near(Gt[k], (gp[0] - gm[0]) / (2 * kStep), 1e-8));
    EXPECT_TRUE(near(Gp[k], (gp[1] - gm[1]) / (2 * kStep), 1e-8));
    double hp[3], hm[3];
    dm_dd01g(hp, W.data(), &t, cs, p, kR2);
    dm_dd01g(hm, W.data(), &t, cs, m, kR2);
    for (int l = 0; l <= k; ++l) EXPECT_TRUE(near(H[k * (k + 1) / 2 + l], (hp[l] - hm[l]) / (2 * kStep), 1e-7));
  }
}

TEST_F(DmPairSums, FourOrbitalPairDensityBlocks) {
  Rand r;
  const std::vector<double> Wa = r.vec(10), Wb = r.vec(10), Wc = r.vec(10), t = r.vec(4), dt = r.vec(4);
  const std::vector<double> u = perpendicular(kR1, kR2);
  const double pa = 1.7, pb = 2.3, dpa = 0.4, dpb = -0.6;
  const auto angles = [](double a, double* cs) {
    cs[0] = std::cos(a);
    cs[1] = std::sin(a);
  };
  double csa[2], csb[2];
  angles(pa, csa);
  angles(pb, csb);
  // With C: Ba + Bb + 2 C equals the two blocks written without C.
  double Ba[10], Bb[10], C[10], Aa[10], Ab[10];
  dm_dd11(Ba, Bb, C, t.data(), csa, csb, u.data(), kR1, kR2);
  dm_dd11(Aa, Ab, nullptr, t.data(), csa, csb, u.data(), kR1, kR2);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(Ba[k] + Bb[k] + 2 * C[k], Aa[k] + Ab[k], 1e-14);
  // Values at moved state (s along the direction) and position R1 (axis re-projected when asked).
  const auto blocks = [&](double s, const double* R1, const double* ax, double* oa, double* ob) {
    std::vector<double> tt = t;
    for (int k = 0; k < 4; ++k) tt[k] += s * dt[k];
    double ca[2], cb[2];
    angles(pa + s * dpa, ca);
    angles(pb + s * dpb, cb);
    dm_dd11(oa, ob, nullptr, tt.data(), ca, cb, ax, R1, kR2);
  };
  const auto adjoint = [&](double s, const double* R1, const double* ax, double* g) {
    std::vector<double> tt = t;
    for (int k = 0; k < 4; ++k) tt[k] += s * dt[k];
    double ca[2], cb[2];
    angles(pa + s * dpa, ca);
    angles(pb + s * dpb, cb);
    dm_dy11(g, g + 4, g + 5, Wa.data(), Wb.data(), nullptr, tt.data(), ca, cb, ax, R1, kR2);
  };
  double Xa[10], Xb[10], pa10[10], pb10[10], ma10[10], mb10[10];
  dm_dx11(Xa, Xb, nullptr, dt.data(), &dpa, &dpb, t.data(), csa, csb, u.data(), kR1, kR2);
  blocks(kStep, kR1, u.data(), pa10, pb10);
  blocks(-kStep, kR1, u.data(), ma10, mb10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_TRUE(near(Xa[k], (pa10[k] - ma10[k]) / (2 * kStep), 1e-8));
    EXPECT_TRUE(near(Xb[k], (pb10[k] - mb10[k]) / (2 * kStep), 1e-8));
  }
  // Adjoint against forward, without and with a separate perpendicular weight.
  double g[6];
  adjoint(0, kR1, u.data(), g);
  EXPECT_NEAR(g[0] * dt[0] + g[1] * dt[1] + g[2] * dt[2] + g[3] * dt[3] + g[4] * dpa + g[5] * dpb,
              wdot(Wa.data(), Xa) + wdot(Wb.data(), Xb), 1e-13);
  double gc[6], Ya[10], Yb[10], Yc[10];
  dm_dy11(gc, gc + 4, gc + 5, Wa.data(), Wb.data(), Wc.data(), t.data(), csa, csb, u.data(), kR1, kR2);
  dm_dx11(Ya, Yb, Yc, dt.data(), &dpa, &dpb, t.data(), csa, csb, u.data(), kR1, kR2);
  EXPECT_NEAR(gc[0] * dt[0] + gc[1] * dt[1] + gc[2] * dt[2] + gc[3] * dt[3] + gc[4] * dpa + gc[5] * dpb,
              wdot(Wa.data(), Ya) + wdot(Wb.data(), Yb) + wdot(Wc.data(), Yc), 1e-13);
  // The adjoint's derivative over (t0, angles).
  std::vector<double> dt0(4, 0.0);
  dt0[0] = dt[0];
  double h[3] = {0, 0, 0}, gp[6], gm[6];
  dm_dyx11(h, h + 1, h + 2, dt0.data(), &dpa, &dpb, Wa.data(), Wb.data(), t.data(), csa, csb, u.data(), kR1, kR2);
  adjoint(kStep, kR1, u.data(), gp);
  adjoint(-kStep, kR1, u.data(), gm);
  EXPECT_TRUE(near(h[0], (gp[0] - gm[0]) / (2 * kStep), 1e-8));
  EXPECT_TRUE(near(h[1], (gp[4] - gm[4]) / (2 * kStep), 1e-8));
  EXPECT_TRUE(near(h[2], (gp[5] - gm[5]) / (2 * kStep), 1e-8));
  // Coordinate forms with the axis re-projected at every displaced point.
  double XA[30], XB[30], G[12], Ga[3], Gb[3], gR[3], H[6];
  dm_dd11x(XA, XB, nullptr, t.data(), csa, csb, u.data(), kR1, kR2);
  dm_dy11x(G, Ga, Gb, Wa.data(), Wb.data(), nullptr, t.data(), csa, csb, u.data(), kR1, kR2);
  dm_dd11g(gR, Wa.data(), Wb.data(), nullptr, t.data(), csa, csb, u.data(), kR1, kR2);
  dm_dd11h(H, Wa.data(), Wb.data(), nullptr, t.data(), csa, csb, u.data(), kR1, kR2);
  for (int k = 0; k < 3; ++k) {
    double p[3] = {kR1[0], kR1[1], kR1[2]}, m[3] = {kR1[0], kR1[1], kR1[2]};
    p[k] += kStep;
    m[k] -= kStep;
    std::vector<double> up = u, um = u;
    dm_x1ij(up.data(), p, kR2);
    dm_x1ij(um.data(), m, kR2);
    blocks(0, p, up.data(), pa10, pb10);
    blocks(0, m, um.data(), ma10, mb10);
    for (int e = 0; e < 10; ++e) {
      EXPECT_TRUE(near(XA[10 * k + e], (pa10[e] - ma10[e]) / (2 * kStep), 1e-8)) << k << e;
      EXPECT_TRUE(near(XB[10 * k + e], (pb10[e] - mb10[e]) / (2 * kStep), 1e-8)) << k << e;
    }
    const double phi_p = wdot(Wa.data(), pa10) + wdot(Wb.data(), pb10),
                 phi_m = wdot(Wa.data(), ma10) + wdot(Wb.data(), mb10);
    EXPECT_TRUE(near(gR[k], (phi_p - phi_m) / (2 * kStep), 1e-8));
    adjoint(0, p, up.data(), gp);
    adjoint(0, m, um.data(), gm);
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(near(G[4 * k + v], (gp[v] - gm[v]) / (2 * kStep), 1e-8)) << k << v;
    EXPECT_TRUE(near(Ga[k], (gp[4] - gm[4]) / (2 * kStep), 1e-8));
    EXPECT_TRUE(near(Gb[k], (gp[5] - gm[5]) / (2 * kStep), 1e-8));
    double hp[3], hm[3];
    dm_dd11g(hp, Wa.data(), Wb.data(), nullptr, t.data(), csa, csb, u.data(), p, kR2);
    dm_dd11g(hm, Wa.data(), Wb.data(), nullptr, t.data(), csa, csb, u.data(), m, kR2);
    for (int l = 0; l <= k; ++l) EXPECT_TRUE(near(H[k * (k + 1) / 2 + l], (hp[l] - hm[l]) / (2 * kStep), 1e-7));
  }
}

}  // namespace
}  // namespace qv
