// The DDb1 pair block of two four-orbital atoms and the trace of its pi
// block: the blocks against closed forms (bond along z, pure pi along and
// across the bond, tilted hybrids), the split into sigma and pi parts, the
// trace identity, the sign choice of the pi vector and its start value from
// a target block with a known spectrum; every form of the block and of the
// trace against central differences of the form it differentiates, forward
// and adjoint forms against each other, the block's own Hessian check; the
// per-atom pair sums against the dd1 sums at the squared amplitudes and the
// trace of every pair's contribution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/density_optimisation/dm_caddb1.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr double kDiff = 1e-5, kTol11 = 1e-8;
constexpr int kDiag[4] = {0, 2, 5, 9};

// Packed row c of a 3x3 Hessian.
double hrow(const double* H, int c, int j) { return H[c >= j ? c * (c + 1) / 2 + j : j * (j + 1) / 2 + c]; }

double trace(const double* B) { return B[0] + B[2] + B[5] + B[9]; }

// Orbital-order unit bond vector of R1 - R2.
void unit_bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  e[0] = d[2] / r;
  e[1] = d[0] / r;
  e[2] = d[1] / r;
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void expect_block(const double* B, const std::vector<double>& ref, double tol) {
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(B[k], ref[k], tol) << "element " << k;
}

TEST(DmDDb1PairBlock, ClosedForms) {
  struct Case {
    double h, cs1[2], cs2[2], w[3], R1[3];
    std::vector<double> B1, B2;
  };
  // Bond along z: pi across it (along x) fills (x,x); pi along it fills
  // (x,x) and (y,y) alike; tilted hybrids give opposite s-p signs.
  const Case cases[] = {
      {1, {1, 0}, {1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {1, {1, 0}, {1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
      {1,
       {0.6, 0.8},
       {0.6, 0.8},
       {0, 0, 0},
       {0, 0, 2},
       {0.36, -0.48, 0.64, 0, 0, 0, 0, 0, 0, 0},
       {0.36, 0.48, 0.64, 0, 0, 0, 0, 0, 0, 0}},
  };
  const double R2[3] = {0, 0, 0};
  for (const Case& c : cases) {
    double B1[10], B2[10];
    dm_ddb11(B1, B2, &c.h, c.cs1, c.cs2, c.w, c.R1, R2);
    expect_block(B1, c.B1, 1e-15);
    expect_block(B2, c.B2, 1e-15);
  }
}

// A generic pair used by the identities and the difference checks.
const double kR1[3] = {0.3, -0.7, 1.1}, kR2[3] = {-0.5, 0.4, 0.2};
const double kW[3] = {0.4, -0.9, 0.6}, kDw[3] = {0.7, 0.2, -0.5};

TEST(DmDDb1PairBlock, SplitTraceAndExchange) {
  const double h = 0.83, cs1[2] = {std::cos(1.1), std::sin(1.1)}, cs2[2] = {std::cos(0.4), std::sin(0.4)};
  double B1[10], B2[10];
  dm_ddb11(B1, B2, &h, cs1, cs2, kW, kR1, kR2);
  // The trace of either block is h^2 + S(w), S = |w|^2 + (w.e)^2.
  double S;
  dm_sddb11(&S, kW, kR1, kR2);
  double e[3];
  unit_bond(e, kR1, kR2);
  const double t = dot3(kW, e);
  EXPECT_NEAR(S, dot3(kW, kW) + t * t, 1e-14);
  EXPECT_NEAR(trace(B1), h * h + S, 1e-14);
  EXPECT_NEAR(trace(B2), h * h + S, 1e-14);
  // The split recombines with the angles: c^2 on (s,s), c s on s-p, s^2 on p-p.
  const double p[4] = {h, kW[0], kW[1], kW[2]};
  double Pi[10], S1[10], S2[10];
  dm_cddb11(Pi, S1, S2, p, kR1, kR2);
  for (int k : {0, 1, 3, 6}) EXPECT_EQ(Pi[k], 0.0);
  EXPECT_NEAR(trace(Pi), S, 1e-14);
  const double* cs[2] = {cs1, cs2};
  const double* Sk[2] = {S1, S2};
  const double* Bk[2] = {B1, B2};
  for (int a = 0; a < 2; ++a) {
    const double c = cs[a][0], s = cs[a][1];
    for (int k = 0; k < 10; ++k) {
      const double f = k == 0 ? c * c : (k == 1 || k == 3 || k == 6) ? c * s : s * s;
      EXPECT_NEAR(f * Sk[a][k] + Pi[k], Bk[a][k], 1e-14) << "atom " << a << " element " << k;
    }
  }
  // The pi block has e as a null vector and is even in w and in its
  // parallel part.
  const double refl[3] = {kW[0] - 2 * t * e[0], kW[1] - 2 * t * e[1], kW[2] - 2 * t * e[2]};
  const double neg[3] = {-kW[0], -kW[1], -kW[2]};
  for (const double* w : {refl, neg}) {
    double C1[10], C2[10];
    dm_ddb11(C1, C2, &h, cs1, cs2, w, kR1, kR2);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(C1[k], B1[k], 1e-14);
  }
  const double Pe[3] = {Pi[2] * e[0] + Pi[4] * e[1] + Pi[7] * e[2], Pi[4] * e[0] + Pi[5] * e[1] + Pi[8] * e[2],
                        Pi[7] * e[0] + Pi[8] * e[1] + Pi[9] * e[2]};
  for (double x : Pe) EXPECT_NEAR(x, 0.0, 1e-14);
  // Exchanging the atoms (and their angles) exchanges the blocks.
  double X1[10], X2[10];
  dm_ddb11(X1, X2, &h, cs2, cs1, kW, kR2, kR1);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(X1[k], B2[k], 1e-14);
    EXPECT_NEAR(X2[k], B1[k], 1e-14);
  }
  for (int k : kDiag) EXPECT_GE(B1[k], 0.0);
}

TEST(DmDDb1PairBlock, SignChoiceOfThePiVector) {
  // Bond along z (e = (1, 0, 0) in the orbital order): the parallel part
  // of a vector is its first component.
  const double R1[3] = {0, 0, 1.5}, R2[3] = {0, 0, 0};
  struct Case {
    double v[3], w[3], out[3];
  };
  const Case cases[] = {
      {{1, 1, 0}, {0.5, 0.3, 0.2}, {0.5, 0.3, 0.2}},     // both products positive: unchanged
      {{1, 1, 0}, {-0.5, -0.3, 0.2}, {0.5, 0.3, -0.2}},  // both negative: negated
      {{1, 1, 0}, {-0.5, 0.3, 0.2}, {0.5, 0.3, 0.2}},    // parallel part opposite: reflected
      {{1, 1, 0}, {0.5, -0.3, 0.2}, {0.5, 0.3, -0.2}},   // perpendicular part opposite
      {{1, 0, 0}, {-0.5, 0.3, 0.2}, {-0.5, 0.3, 0.2}},   // v_perp . w_perp = 0: unchanged
  };
  for (const Case& c : cases) {
    double w[3] = {c.w[0], c.w[1], c.w[2]};
    dm_zdb11(w, c.v, R1, R2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], c.out[k], 1e-15);
  }
  // On a generic pair the pi block is kept and v_perp . w_perp >= 0.
  const double h = 0.5, cs[2] = {1, 0};
  const double v[3] = {-0.3, 0.8, 0.1};
  double w[3] = {kW[0], kW[1], kW[2]}, B1[10], B2[10], C1[10], C2[10], e[3];
  dm_ddb11(B1, B2, &h, cs, cs, w, kR1, kR2);
  dm_zdb11(w, v, kR1, kR2);
  dm_ddb11(C1, C2, &h, cs, cs, w, kR1, kR2);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(C1[k], B1[k], 1e-14);
  unit_bond(e, kR1, kR2);
  EXPECT_GE(dot3(v, w) - dot3(v, e) * dot3(w, e), 0.0);
  EXPECT_GE(dot3(v, e) * dot3(w, e), 0.0);
}

TEST(DmDDb1PairBlock, StartValueOfThePiVector) {
  // Bond along z; M_pp diagonal with in-plane eigenvalues on x and y
  // (positions 5 and 9), the bond value 0.7 on (z,z) (position 2).
  const double R1[3] = {0, 0, 1.2}, R2[3] = {0, 0, 0};
  auto block = [](double zz, double xx, double yy) {
    std::vector<double> M(10, 0.0);
    M[0] = 0.4;  // the s row is not read
    M[1] = 0.3;
    M[2] = zz;
    M[5] = xx;
    M[9] = yy;
    return M;
  };
  double w[3];
  // b < 1: |b| along the eigenvector of the smaller in-plane value (y).
  std::vector<double> M = block(0.7, 0.9, 0.3);
  dm_t1db11(M.data(), w, R1, R2, 0.5);
  EXPECT_NEAR(w[0], 0, 1e-14);
  EXPECT_NEAR(w[1], 0, 1e-14);
  EXPECT_NEAR(w[2], 0.5, 1e-14);
  // Nearly equal in-plane values: cylindrical, w = (b/2) e.
  M = block(0.7, 0.50, 0.51);
  dm_t1db11(M.data(), w, R1, R2, 0.8);
  EXPECT_NEAR(w[0], 0.4, 1e-14);
  EXPECT_NEAR(w[1], 0, 1e-14);
  EXPECT_NEAR(w[2], 0, 1e-14);
  // b >= 1: in-plane eigenvalues of P are 1 along k1 and (b - 1)^2 across,
  // so S(w) = 1 + (b - 1)^2; the branches meet at b = 1 (w = k1).
  M = block(0.7, 0.9, 0.3);
  for (double b : {1.0, 1.3, 2.0}) {
    dm_t1db11(M.data(), w, R1, R2, b);
    const double h = 0, cs[2] = {1, 0};
    double B1[10], B2[10];
    dm_ddb11(B1, B2, &h, cs, cs, w, R1, R2);
    EXPECT_NEAR(B1[9], 1, 1e-14) << b;                  // (y,y), along k1
    EXPECT_NEAR(B1[5], (b - 1) * (b - 1), 1e-14) << b;  // (x,x), across
    EXPECT_NEAR(B1[2], 0, 1e-14) << b;                  // nothing along the bond
  }
  dm_t1db11(M.data(), w, R1, R2, 1 - 1e-12);
  EXPECT_NEAR(w[2], 1, 1e-11);
  QV_EXPECT_STOP(dm_t1db11(M.data(), w, R1, R2, 2.5, 6), "pi start value of pair 7 above 2: 2.5");
  QV_EXPECT_STOP(dm_t1db11(M.data(), w, R1, R2, NAN), "above 2: nan");
}

// The forms of the block over (h, th1, th2, w) and R1.
struct Pair11 {
  double h = 0.81, th[2] = {1.2, 0.55}, w[3] = {0.35, -0.6, 0.45};
  double R1[3] = {0.2, -0.5, 1.2}, R2[3] = {-0.4, 0.3, 0.1};
  double cs[2][2];
  void set() {
    for (int a = 0; a < 2; ++a) {
      cs[a][0] = std::cos(th[a]);
      cs[a][1] = std::sin(th[a]);
    }
  }
  Pair11() { set(); }
};

struct Dir {
  double h, t1, t2, w[3];
};
const Dir kD{0.3, -0.6, 0.45, {0.2, 0.5, -0.3}}, kE{-0.4, 0.35, -0.7, {-0.6, 0.1, 0.4}};
const double kW1[10] = {4.0, 0.3, -0.2, 0.15, 0.4, 0.25, -0.35, 0.1, -0.05, 0.6};
const double kW2[10] = {-3.0, -0.1, 0.45, 0.2, -0.3, 0.15, 0.25, -0.4, 0.35, 0.05};

using Form11 = std::function<std::vector<double>(const Pair11&)>;

// Central difference along variable c: 0 h, 1 th1, 2 th2, 3..5 w, 6..8 R1,
// 9 the direction d, 10 the direction e.
std::vector<double> differ11(const Form11& f, const Pair11& s, int c) {
  auto move = [c](Pair11& x, double t) {
    auto along = [&x, t](const Dir& d) {
      x.h += t * d.h;
      x.th[0] += t * d.t1;
      x.th[1] += t * d.t2;
      for (int i = 0; i < 3; ++i) x.w[i] += t * d.w[i];
    };
    if (c == 0) x.h += t;
    if (c == 1 || c == 2) x.th[c - 1] += t;
    if (c >= 3 && c <= 5) x.w[c - 3] += t;
    if (c >= 6 && c <= 8) x.R1[c - 6] += t;
    if (c == 9) along(kD);
    if (c == 10) along(kE);
    x.set();
  };
  Pair11 p = s, m = s;
  move(p, kDiff);
  move(m, -kDiff);
  std::vector<double> a = f(p), b = f(m);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

void near_all(const std::vector<double>& a, const std::vector<double>& b, double tol, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol * (1 + std::fabs(b[k]))) << what << " " << k;
}

double wsum(const double* W, const double* B) {
  static constexpr double f[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  double s = 0;
  for (int k = 0; k < 10; ++k) s += f[k] * W[k] * B[k];
  return s;
}

std::vector<double> blocks11(const Pair11& s) {
  std::vector<double> B(20);
  dm_ddb11(&B[0], &B[10], &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  return B;
}
std::vector<double> fwd11(const Pair11& s) {
  std::vector<double> B(20);
  dm_dxb11(&B[0], &B[10], &s.h, s.cs[0], s.cs[1], s.w, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1, s.R2);
  return B;
}
std::vector<double> phi11(const Pair11& s) {
  const std::vector<double> B = blocks11(s);
  return {wsum(kW1, &B[0]) + wsum(kW2, &B[10])};
}
std::vector<double> phid11(const Pair11& s) {
  const std::vector<double> B = fwd11(s);
  return {wsum(kW1, &B[0]) + wsum(kW2, &B[10])};
}
// (gh, gth1, gth2, gw)
std::vector<double> grad11(const Pair11& s) {
  std::vector<double> g(6, 0.0);
  dm_dgb11(kW1, kW2, &g[0], &g[1], &g[2], &g[3], &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  return g;
}
std::vector<double> hess11(const Pair11& s) {
  std::vector<double> g(6, 0.0);
  dm_dyb11(kW1, kW2, &g[0], &g[1], &g[2], &g[3], &s.h, s.cs[0], s.cs[1], nullptr, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1,
           s.R2);
  return g;
}
std::vector<double> cgrad11(const Pair11& s) {
  std::vector<double> g(3);
  dm_ddb11g(kW1, kW2, g.data(), &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  return g;
}
std::vector<double> cgradd11(const Pair11& s) {
  std::vector<double> g(3);
  dm_dgb11g(kW1, kW2, g.data(), &s.h, s.cs[0], s.cs[1], s.w, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1, s.R2);
  return g;
}

TEST(DmDDb1PairBlock, VariableForms) {
  const Pair11 s;
  near_all(fwd11(s), differ11(blocks11, s, 9), kTol11, "dxb11");
  std::vector<double> dd(20);
  dm_dxxb11(&dd[0], &dd[10], &s.h, s.cs[0], s.cs[1], nullptr, &kD.h, &kD.t1, &kD.t2, kD.w, &kE.h, &kE.t1, &kE.t2, kE.w,
            s.R1, s.R2);
  near_all(dd, differ11(fwd11, s, 10), kTol11, "dxxb11");
  // The gradient, and <g, d> = Phi'.
  const std::vector<double> g = grad11(s);
  std::vector<double> gd(6);
  for (int c = 0; c < 6; ++c) gd[c] = differ11(phi11, s, c)[0];
  near_all(g, gd, kTol11, "dgb11");
  const double dvec[6] = {kD.h, kD.t1, kD.t2, kD.w[0], kD.w[1], kD.w[2]};
  double gdotd = 0;
  for (int c = 0; c < 6; ++c) gdotd += g[c] * dvec[c];
  EXPECT_NEAR(gdotd, phid11(s)[0], 1e-13);
  // The Hessian along d; its derivative along e has no w part.
  near_all(hess11(s), differ11(grad11, s, 9), kTol11, "dyb11");
  std::vector<double> t(3, 0.0);
  double gw_unused[3] = {7, 7, 7};
  dm_dyxb11(kW1, kW2, &t[0], &t[1], &t[2], gw_unused, &s.h, s.cs[0], s.cs[1], nullptr, &kD.h, &kD.t1, &kD.t2, nullptr,
            &kE.h, &kE.t1, &kE.t2, nullptr, s.R1, s.R2);
  const std::vector<double> third = differ11(hess11, s, 10);
  near_all(t, {third[0], third[1], third[2]}, kTol11, "dyxb11");
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(third[i], 0.0, kTol11);
  EXPECT_EQ(gw_unused[0], 7.0);
  // Line terms: B(t) is quadratic along (dh, dw) with the angles fixed.
  std::vector<double> L(60);
  const double p[4] = {s.h, s.w[0], s.w[1], s.w[2]}, dp[4] = {kD.h, kD.w[0], kD.w[1], kD.w[2]};
  dm_dd2b11(&L[0], &L[30], p, dp, s.cs[0], s.cs[1], s.R1, s.R2);
  const double zero = 0, tl = 0.5;
  std::vector<double> b0 = blocks11(s), b1(20), bp, bm;
  dm_dxb11(&b1[0], &b1[10], &s.h, s.cs[0], s.cs[1], s.w, &kD.h, &zero, &zero, kD.w, s.R1, s.R2);
  Pair11 sp = s, sm = s;
  sp.h += tl * kD.h;
  sm.h -= tl * kD.h;
  for (int i = 0; i < 3; ++i) sp.w[i] += tl * kD.w[i], sm.w[i] -= tl * kD.w[i];
  bp = blocks11(sp);
  bm = blocks11(sm);
  for (int a = 0; a < 2; ++a)
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(L[30 * a + k], b0[10 * a + k], 1e-15);
      EXPECT_NEAR(L[30 * a + 10 + k], b1[10 * a + k], 1e-15);
      EXPECT_NEAR(L[30 * a + 20 + k], (bp[10 * a + k] - 2 * b0[10 * a + k] + bm[10 * a + k]) / (tl * tl), 1e-13);
    }
  // Pure pi directions move both blocks alike; an angle moves its atom only.
  std::vector<double> B(20);
  dm_dxb11(&B[0], &B[10], &s.h, s.cs[0], s.cs[1], s.w, &zero, &zero, &zero, kD.w, s.R1, s.R2);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(B[k], B[10 + k]);
  double e[3];
  unit_bond(e, s.R1, s.R2);
  const double trace_ref = 2 * dot3(s.w, kD.w) + 2 * dot3(s.w, e) * dot3(kD.w, e);
  EXPECT_NEAR(B[0] + B[2] + B[5] + B[9], trace_ref, 1e-14);
  const double zero3[3] = {0, 0, 0};
  dm_dxb11(&B[0], &B[10], &s.h, s.cs[0], s.cs[1], s.w, &zero, &kD.t1, &zero, zero3, s.R1, s.R2);
  for (int k = 10; k < 20; ++k) EXPECT_EQ(B[k], 0.0);
}

TEST(DmDDb1PairBlock, CoordinateForms) {
  const Pair11 s;
  double X1[30], X2[30], Y1[30], Y2[30], H[6], Hd[6], Xh[3], Xt1[3], Xt2[3], Xw[9], Zh[3], Zt1[3], Zt2[3], Zw[9];
  dm_ddb11x(X1, X2, &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  dm_dxb11x(Y1, Y2, &s.h, s.cs[0], s.cs[1], s.w, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1, s.R2);
  dm_ddb11h(kW1, kW2, H, &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  dm_dgb11h(kW1, kW2, Hd, &s.h, s.cs[0], s.cs[1], s.w, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1, s.R2);
  dm_dgb11x(kW1, kW2, Xh, Xt1, Xt2, Xw, &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  dm_dyb11x(kW1, kW2, Zh, Zt1, Zt2, Zw, &s.h, s.cs[0], s.cs[1], nullptr, &kD.h, &kD.t1, &kD.t2, kD.w, s.R1, s.R2);
  const std::vector<double> g = cgrad11(s), gd = cgradd11(s);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> db = differ11(blocks11, s, 6 + c), df = differ11(fwd11, s, 6 + c);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(X1[10 * c + k], db[k], kTol11) << c << " " << k;
      EXPECT_NEAR(X2[10 * c + k], db[10 + k], kTol11) << c << " " << k;
      EXPECT_NEAR(Y1[10 * c + k], df[k], kTol11) << c << " " << k;
      EXPECT_NEAR(Y2[10 * c + k], df[10 + k], kTol11) << c << " " << k;
    }
    EXPECT_NEAR(g[c], differ11(phi11, s, 6 + c)[0], kTol11);
    EXPECT_NEAR(gd[c], differ11(phid11, s, 6 + c)[0], kTol11);
    const std::vector<double> dh = differ11(cgrad11, s, 6 + c), dhd = differ11(cgradd11, s, 6 + c);
    const std::vector<double> dg = differ11(grad11, s, 6 + c), dy = differ11(hess11, s, 6 + c);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(hrow(H, c, j), dh[j], kTol11);
      EXPECT_NEAR(hrow(Hd, c, j), dhd[j], kTol11);
      EXPECT_NEAR(Xw[3 * c + j], dg[3 + j], kTol11);
      EXPECT_NEAR(Zw[3 * c + j], dy[3 + j], kTol11);
    }
    const double parts[6] = {Xh[c], Xt1[c], Xt2[c], Zh[c], Zt1[c], Zt2[c]};
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(parts[j], dg[j], kTol11);
      EXPECT_NEAR(parts[3 + j], dy[j], kTol11);
    }
  }
  // At w = 0 the pi part neither pulls on w nor moves with the positions.
  Pair11 z = s;
  z.w[0] = z.w[1] = z.w[2] = 0;
  const std::vector<double> gz = grad11(z);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(gz[i], 0.0);
  dm_dgb11x(kW1, kW2, Xh, Xt1, Xt2, Xw, &z.h, z.cs[0], z.cs[1], z.w, z.R1, z.R2);
  for (double x : Xw) EXPECT_EQ(x, 0.0);
}

TEST(DmDDb1PairBlock, HessianCheckRoutine) {
  Pair11 s;
  const double R1[3] = {s.R1[0], s.R1[1], s.R1[2]};
  testing::internal::CaptureStdout();
  dm_ddb11h_test(kW1, kW2, &s.h, s.cs[0], s.cs[1], s.w, s.R1, s.R2);
  const std::string out = testing::internal::GetCapturedStdout();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(s.R1[c], R1[c]);
  ASSERT_EQ(out.rfind("exx:\n", 0), 0u) << out;
  int lines = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++lines)
    EXPECT_LT(std::strtod(out.c_str() + at + 4, nullptr), 1e-7) << out;
  EXPECT_EQ(lines, 3) << out;
}

TEST(DmDDb1PairSums, AgainstTheDd1SumsAndTraces) {
  const double xyz[12] = {0.1, -0.2, 0.3, 1.4, 0.5, -0.6, -0.7, 1.1, 0.9, 0.4, -1.3, -0.8};
  // Without pairs of two four-orbital atoms the sums are the dd1 sums of the
  // squared amplitudes.
  {
    const int32_t codes[3] = {0, 1, 0};
    const double t[3] = {0.7, -0.4, 0.9}, d[3] = {0.49, 0.16, 0.81};
    std::vector<double> S(2 * 12, 0.0), R(2 * 12, 0.0);
    dm_caDDb1(S.data(), t, xyz, codes, 3);
    dm_cadd1(R.data(), d, nullptr, xyz, codes, 3);
    for (size_t k = 0; k < S.size(); ++k) EXPECT_NEAR(S[k], R[k], 1e-15) << k;
  }
  // Atoms (4, 1, 4, 4): pairs (1,0) mixed, (2,0) 11, (2,1) mixed, (3,0) 11,
  // (3,1) mixed, (3,2) 11; entries at 0, 20, 22, 42 of the sum vector.
  const int32_t codes[4] = {1, 0, 1, 1};
  const double pairs[15] = {0.6, 0.8, 0.3, -0.2, 0.5, -0.7, 0.9, -0.1, 0.4, 0.6, 0.5, 1.1, -0.3, 0.2, 0.7};
  std::vector<double> S(62, 1.0);
  const std::vector<double> start = S;
  dm_caDDb1(S.data(), pairs, xyz, codes, 4);
  const int entry[4] = {0, 20, 22, 42};
  // The one-orbital atom: element 0 gains its three squared amplitudes,
  // element 1 nothing.
  EXPECT_NEAR(S[20] - 1, 0.36 + 0.49 + 0.25, 1e-15);
  EXPECT_EQ(S[21], 1.0);
  // Traces: an axial block holds 2 h^2, a pi block S(w) on each atom.
  double total = 0;
  for (int a = 0; a < 4; ++a) {
    if (!codes[a]) continue;
    for (int b = 0; b < 2; ++b) total += trace(&S[entry[a] + 10 * b]) - trace(&start[entry[a] + 10 * b]);
  }
  double ref = 0;
  const int pi_at[3] = {1, 6, 11};
  for (int k : pi_at) {
    const int i = k == 1 ? 2 : 3, j = k == 11 ? 2 : 0;
    double Sw;
    dm_sddb11(&Sw, pairs + k + 1, xyz + 3 * j, xyz + 3 * i);
    ref += 4 * pairs[k] * pairs[k] + 2 * Sw;
  }
  for (int k : {0, 5, 10}) ref += 2 * pairs[k] * pairs[k];
  EXPECT_NEAR(total, ref, 1e-14);
  // The s-s element of an axial sum is the sum of the atom's squared
  // amplitudes; the perpendicular sums have an empty s row.
  EXPECT_NEAR(S[10] - 1, 0.36 + 0.64 + 0.81, 1e-15);
  EXPECT_NEAR(S[52] - 1, 0.81 + 1.21 + 0.25, 1e-15);
  for (int a : {0, 22, 42})
    for (int k : {0, 1, 3, 6}) EXPECT_EQ(S[a + k], 1.0);
}

// The trace of the pi block, its forms against central differences.
struct NormPair {
  double R1[3] = {kR1[0], kR1[1], kR1[2]}, R2[3] = {kR2[0], kR2[1], kR2[2]};
  double w[3] = {kW[0], kW[1], kW[2]};
};

using Field = std::vector<double> (*)(const NormPair&);

// Central differences of f along R1 (c = 0..2) or along w (c = 3..5).
std::vector<double> differ(Field f, const NormPair& s, int c) {
  NormPair p = s, m = s;
  double* xp = c < 3 ? &p.R1[c] : &p.w[c - 3];
  double* xm = c < 3 ? &m.R1[c] : &m.w[c - 3];
  *xp += kDiff;
  *xm -= kDiff;
  std::vector<double> a = f(p), b = f(m);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

constexpr double kA = 1.7;

std::vector<double> S_of(const NormPair& s) {
  std::vector<double> v(1);
  dm_sddb11(v.data(), s.w, s.R1, s.R2);
  return v;
}
std::vector<double> Sx_of(const NormPair& s) {
  std::vector<double> v(3);
  dm_sddb11x(v.data(), s.w, s.R1, s.R2);
  return v;
}
std::vector<double> sx_of(const NormPair& s) {
  std::vector<double> v(1);
  dm_sdxb11(v.data(), s.w, kDw, s.R1, s.R2);
  return v;
}
std::vector<double> gw_of(const NormPair& s) {
  std::vector<double> v(3, 0.0);
  dm_sdgb11(&kA, v.data(), s.w, s.R1, s.R2);
  return v;
}
std::vector<double> yw_of(const NormPair& s) {
  std::vector<double> v(3, 0.0);
  dm_sdyb11(&kA, v.data(), kDw, s.R1, s.R2);
  return v;
}
std::vector<double> gg_of(const NormPair& s) {
  std::vector<double> v(3, 0.0);
  dm_sdgb11g(&kA, v.data(), s.w, kDw, s.R1, s.R2);
  return v;
}

TEST(DmDDb1PiNorm, ClosedForms) {
  const double R1[3] = {0, 0, 1}, R2[3] = {0, 0, 0};
  struct Case {
    double w[3], S;
  };
  const Case cases[] = {{{1, 0, 0}, 2}, {{0, 1, 0}, 1}, {{0.5, 0.5, 0}, 0.75}};
  for (const Case& c : cases) {
    double S, g[3];
    dm_sddb11(&S, c.w, R1, R2);
    EXPECT_NEAR(S, c.S, 1e-15);
    // Along or across the bond the trace is stationary in the positions.
    if (c.S != 0.75) {
      dm_sddb11x(g, c.w, R1, R2);
      for (double x : g) EXPECT_NEAR(x, 0.0, 1e-15);
    }
  }
  // The line terms: dp = 0 leaves the value alone; the last term is 2 S(dw).
  const double p[4] = {0.6, kW[0], kW[1], kW[2]}, zero[4] = {0, 0, 0, 0}, dp[4] = {0.3, kDw[0], kDw[1], kDw[2]};
  double L[6], S, Sd, sd;
  dm_s2ddb11(L, p, zero, kR1, kR2);
  dm_sddb11(&S, kW, kR1, kR2);
  const double L0[6] = {0.36, 0, 0, S, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(L[k], L0[k], 1e-15);
  dm_s2ddb11(L, p, dp, kR1, kR2);
  dm_sddb11(&Sd, kDw, kR1, kR2);
  dm_sdxb11(&sd, kW, kDw, kR1, kR2);
  const double L1[6] = {0.36, 0.36, 0.18, S, sd, 2 * Sd};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(L[k], L1[k], 1e-15);
  // S(w + t dw) is quadratic: its second difference is 2 S(dw).
  double Sp, Sm;
  const double t = 0.25;
  const double wp[3] = {kW[0] + t * kDw[0], kW[1] + t * kDw[1], kW[2] + t * kDw[2]};
  const double wm[3] = {kW[0] - t * kDw[0], kW[1] - t * kDw[1], kW[2] - t * kDw[2]};
  dm_sddb11(&Sp, wp, kR1, kR2);
  dm_sddb11(&Sm, wm, kR1, kR2);
  EXPECT_NEAR((Sp - Sm) / (2 * t), sd, 1e-14);
  EXPECT_NEAR((Sp - 2 * S + Sm) / (t * t), 2 * Sd, 1e-13);
}

TEST(DmDDb1PiNorm, FormsAgainstDifferences) {
  const NormPair s;
  constexpr double tol = 1e-8;
  double g[3], H[6], X[9], Hw[6];
  // Coordinate gradient and Hessian of S; the w-gradient and w-Hessian.
  dm_sddb11x(g, s.w, s.R1, s.R2);
  dm_sddb11xx(H, s.w, s.R1, s.R2);
  const std::vector<double> gw = gw_of(s);
  dm_sdhb11(&kA, Hw, nullptr, s.R1, s.R2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(g[c], differ(S_of, s, c)[0], tol);
    EXPECT_NEAR(gw[c], kA * differ(S_of, s, 3 + c)[0], tol);
    const std::vector<double> dg = differ(Sx_of, s, c), dgw = differ(gw_of, s, 3 + c);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(hrow(H, c, j), dg[j], tol);
      EXPECT_NEAR(hrow(Hw, c, j), dgw[j], tol);
    }
  }
  // The directional derivative and its coordinate forms.
  double sd, sdx[3], gg[3] = {0, 0, 0}, hh[6] = {0, 0, 0, 0, 0, 0};
  dm_sdxb11(&sd, s.w, kDw, s.R1, s.R2);
  EXPECT_NEAR(sd, dot3(gw.data(), kDw) / kA, 1e-14);
  dm_sdxb11x(sdx, s.w, kDw, s.R1, s.R2);
  dm_sdgb11g(&kA, gg, s.w, kDw, s.R1, s.R2);
  dm_sdgb11h(&kA, hh, s.w, kDw, s.R1, s.R2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(sdx[c], differ(sx_of, s, c)[0], tol);
    EXPECT_NEAR(gg[c], kA * sdx[c], 1e-14);
    const std::vector<double> d = differ(gg_of, s, c);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(hrow(hh, c, j), d[j], tol);
  }
  // The w-Hessian applied to dw, and the coordinate forms of both
  // w-gradients (X[3c + i]).
  const std::vector<double> yw = yw_of(s);
  for (int i = 0; i < 3; ++i) {
    double hd = 0;
    for (int j = 0; j < 3; ++j) hd += hrow(Hw, i, j) * kDw[j];
    EXPECT_NEAR(yw[i], hd, 1e-14);
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (double& x : X) x = 0;
    if (pass == 0)
      dm_sdgb11x(&kA, X, s.w, s.R1, s.R2);
    else
      dm_sdyb11x(&kA, X, kDw, s.R1, s.R2);
    for (int c = 0; c < 3; ++c) {
      const std::vector<double> d = differ(pass == 0 ? gw_of : yw_of, s, c);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(X[3 * c + i], d[i], tol) << pass;
    }
  }
  // The adding forms add.
  std::vector<double> twice = gw;
  dm_sdgb11(&kA, twice.data(), s.w, s.R1, s.R2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(twice[i], 2 * gw[i], 1e-15);
}

}  // namespace
}  // namespace qv
