// The one-centre block function of the DM model: its defining conditions
// (trace, commuting with Q, stationarity in the reduced coordinates, the
// scalar equations of the trace-weighted form), closed forms at Q = 0, the
// refusals, and its derivative family against central differences of the
// objective and of the block function itself; the second-order adjoint
// forms of both block functions against differences of their adjoints with
// the block re-solved.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/dm/electronic/dm_fdda11.hpp"
#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"
#include "models/dm/electronic/dm_qcdd11.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr int kRow[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kCol[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
constexpr double kH = 1e-5;

int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }
bool diagonal(int k) { return kRow[k] == kCol[k]; }
double trace(const double* x) { return x[0] + x[2] + x[5] + x[9]; }
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

// A positive definite block M M^T + 0.1 I with distinct eigenvalues.
void positive_block(double* Q, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-0.8, 0.8);
  double M[4][4];
  for (auto& r : M)
    for (double& x : r) x = u(g);
  for (int k = 0; k < 10; ++k) {
    double s = diagonal(k) ? 0.1 : 0.0;
    for (int m = 0; m < 4; ++m) s += M[kRow[k]][m] * M[kCol[k]][m];
    Q[k] = s;
  }
}

TEST(DmBlockFunction, SolvesItsConditions) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    double Q[10], D[10], g[9];
    positive_block(Q, seed);
    for (const double c : {0.7, -1.3, 2.0}) {
      dm_qwdd11(D, Q, c, 0, 0x1p-16);
      EXPECT_NEAR(trace(D), c, 1e-12);
      // D commutes with Q: the antisymmetric part of DQ vanishes.
      double N[16];
      dm_mm4nss(N, D, Q);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < i; ++j) EXPECT_NEAR(N[4 * j + i], N[4 * i + j], 1e-10);
      // Stationary in the reduced coordinates at fixed trace.
      dm_fdd11(nullptr, g, D + 1, Q, c);
      for (const double x : g) EXPECT_NEAR(x, 0.0, 1e-9);
    }
  }
  // Q = 0: c/4 on the diagonal, and exactly 0 for c = 0.
  const double Z[10] = {};
  double D[10];
  dm_qwdd11(D, Z, 0.8, 0, 0);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(D[k], diagonal(k) ? 0.2 : 0.0, 1e-15);
  dm_qwdd11(D, Z, 0, 0, 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(D[k], 0.0);
}

TEST(DmBlockFunction, TraceWeightedScalarEquations) {
  const double e[4] = {0.0, 0.3, 0.9, 2.5};
  for (const double b : {0.5, 2.0}) {
    double x[4];
    ASSERT_EQ(dm_qw4d(x, e, 30, 1.6, b, 0x1p-40), 0);
    const double mu = x[0] * x[0] * x[0] + e[0] * x[0];
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(x[k] * x[k] * x[k] + e[k] * x[k], mu, 1e-10);
    EXPECT_NEAR(x[0] + x[1] + x[2] + x[3] + b * mu, 1.6, 1e-10);
  }
  double x[4];
  EXPECT_EQ(dm_qw4d(x, e, 0, 1.6, 0, 0x1p-32), -1);
  // One orbital: d = c at b = 0, else d^3 + (q + 1/b) d = c/b.
  double d, q = 0.4;
  dm_qwdd00(&d, &q, 0.9, 0, 0);
  EXPECT_EQ(d, 0.9);
  dm_qwdd00(&d, &q, 0.9, 0.5, 0);
  EXPECT_NEAR(d * d * d + (q + 2) * d, 1.8, 1e-13);
}

TEST(DmBlockFunction, RefusesBadBlocks) {
  // An eigenvalue below -tol: the line with c and the eigenvalues.
  double Q[10] = {-0.5, 0, 1, 0, 0, 1, 0, 0, 0, 1}, D[10];
  QV_EXPECT_STOP(dm_qwdd11(D, Q, 1, 0, 0x1p-16), "c=1.00000000 a=-0.5000000000,1.0000000000");
  // With tol 0 the negative eigenvalue counts as zero.
  dm_qwdd11(D, Q, 1, 0, 0);
  EXPECT_NEAR(trace(D), 1.0, 1e-12);
  const double q = -0.01;
  double d;
  QV_EXPECT_STOP(dm_qwdd00(&d, &q, 1, 0.5, 6), "DM: atom 7: one-orbital block input -0.01 below zero");
  // Q = 0 and c = 0: D = 0 and a zero second-derivative matrix.
  const double Z[10] = {};
  double A[45];
  QV_EXPECT_STOP(dm_Add11(A, Z, Z, 2), "DM: atom 3: the block function has a singular second-derivative matrix");
}

TEST(DmBlockFunction, ObjectiveDerivatives) {
  double Q[10], v[9], u[9];
  positive_block(Q, 7);
  std::mt19937 g(11);
  std::uniform_real_distribution<double> r(-0.6, 0.6);
  for (double& x : v) x = r(g);
  for (double& x : u) x = r(g);
  const double c = 0.9;
  double f, grad[9], fu, gu[9];
  dm_fdd11(&f, grad, v, Q, c);
  dm_fzdd11(&fu, gu, u, v, Q, c);
  double gdotu = 0;
  for (int a = 0; a < 9; ++a) gdotu += grad[a] * u[a];
  EXPECT_NEAR(fu, gdotu, 1e-12);
  for (int a = 0; a < 9; ++a) {
    double vp[9], vm[9], fp, fm;
    for (int b = 0; b < 9; ++b) vp[b] = vm[b] = v[b];
    vp[a] += kH;
    vm[a] -= kH;
    dm_fdd11(&fp, nullptr, vp, Q, c);
    dm_fdd11(&fm, nullptr, vm, Q, c);
    EXPECT_TRUE(near(grad[a], (fp - fm) / (2 * kH), 1e-8)) << a;
  }
  // g' along u against the difference of g, and twice H u.
  double vp[9], vm[9], gp[9], gm[9], D[10], H[45];
  for (int b = 0; b < 9; ++b) {
    vp[b] = v[b] + kH * u[b];
    vm[b] = v[b] - kH * u[b];
  }
  dm_fdd11(nullptr, gp, vp, Q, c);
  dm_fdd11(nullptr, gm, vm, Q, c);
  dm_m4_2(D, v);
  D[0] += c;
  dm_Hdd11(H, D, Q);
  for (int a = 0; a < 9; ++a) {
    EXPECT_TRUE(near(gu[a], (gp[a] - gm[a]) / (2 * kH), 1e-8)) << a;
    double Hu = 0;
    for (int b = 0; b < 9; ++b) Hu += H[pk(a, b)] * u[b];
    EXPECT_NEAR(gu[a], 2 * Hu, 1e-12);
  }
}

TEST(DmBlockFunction, DerivativesOfTheSolvedBlock) {
  double Q[10], D[10], X[110], A[45], H[45];
  positive_block(Q, 5);
  const double c = 1.1;
  dm_qwdd11(D, Q, c, 0, 0);
  // A inverts H (positive definite at the minimum).
  dm_Add11(A, D, Q);
  dm_Hdd11(H, D, Q);
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b) {
      double s = 0;
      for (int k = 0; k < 9; ++k) s += A[pk(a, k)] * H[pk(k, b)];
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-10);
    }
  dm_Xdd11(X, D, Q);
  std::mt19937 g(3);
  std::uniform_real_distribution<double> r(-1, 1);
  double U[10], z[11];
  for (double& x : U) x = r(g);
  dm_zdd11(z, U, D, Q);
  const auto L = [&](const double* Dx) { return dm_m4t(U, Dx, 1, 1, 1); };
  for (int j = 0; j < 11; ++j) {
    double Qp[10], Qm[10], Dp[10], Dm[10];
    for (int k = 0; k < 10; ++k) Qp[k] = Qm[k] = Q[k];
    double cp = c, cm = c;
    if (j < 10) {
      Qp[j] += kH;
      Qm[j] -= kH;
    } else {
      cp += kH;
      cm -= kH;
    }
    dm_qwdd11(Dp, Qp, cp, 0, 0);
    dm_qwdd11(Dm, Qm, cm, 0, 0);
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(near(X[10 * j + k], (Dp[k] - Dm[k]) / (2 * kH), 1e-6)) << j << "," << k;
    // The adjoint in the trace convention: half off the diagonal and for c.
    const double dL = (L(Dp) - L(Dm)) / (2 * kH);
    const double scale = j == 10 || !diagonal(j) ? 0.5 : 1.0;
    EXPECT_TRUE(near(z[j], scale * dL, 1e-6)) << j;
  }
  // At Q = 0 the derivative along c is I/4.
  const double Z[10] = {};
  dm_qwdd11(D, Z, 0.8, 0, 0);
  dm_Xdd11(X, D, Z);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(X[100 + k], diagonal(k) ? 0.25 : 0.0, 1e-12);
}

TEST(DmBlockFunction, SecondOrderAdjointOfTheSolvedBlock) {
  for (const unsigned seed : {5u, 8u}) {
    double Q[10], D[10], U[10], ZZ[66];
    positive_block(Q, seed);
    const double c = seed == 5 ? 1.1 : -0.6;
    std::mt19937 g(seed + 11);
    std::uniform_real_distribution<double> r(-1, 1);
    for (double& x : U) x = r(g);
    dm_qwdd11(D, Q, c, 0, 0);
    dm_zzdd11(ZZ, U, D, Q);
    // Central differences of the adjoint over every input, D re-solved:
    // the full 11 x 11 table, so both mirror entries of ZZ are checked.
    for (int j = 0; j < 11; ++j) {
      double Qp[10], Qm[10], Dp[10], Dm[10], zp[11], zm[11];
      for (int k = 0; k < 10; ++k) Qp[k] = Qm[k] = Q[k];
      double cp = c, cm = c;
      if (j < 10) {
        Qp[j] += kH;
        Qm[j] -= kH;
      } else {
        cp += kH;
        cm -= kH;
      }
      dm_qwdd11(Dp, Qp, cp, 0, 0);
      dm_qwdd11(Dm, Qm, cm, 0, 0);
      dm_zdd11(zp, U, Dp, Qp);
      dm_zdd11(zm, U, Dm, Qm);
      for (int k = 0; k < 11; ++k) {
        // z_k is dL/dp_k on the diagonal, half of it elsewhere and for c.
        const double unscale = k == 10 || !diagonal(k) ? 2.0 : 1.0;
        const double est = 2 * unscale * (zp[k] - zm[k]) / (2 * kH);
        EXPECT_TRUE(near(ZZ[pk(k, j)], est, 1e-6)) << seed << ": " << k << "," << j << " " << ZZ[pk(k, j)] << " "
                                                   << est;
      }
    }
  }
}

TEST(DmBlockFunction, SecondOrderPieces) {
  double Q[10], D[10], y[9], B[10];
  positive_block(Q, 4);
  dm_qwdd11(D, Q, 0.9, 0, 0);
  std::mt19937 g(21);
  std::uniform_real_distribution<double> r(-1, 1);
  for (double& x : y) x = r(g);
  dm_m4_2(B, y);
  // dm_zHdd11 is the derivative of 2H along B; H is quadratic in D, so the
  // central difference is exact up to rounding.
  double G[45], Hp[45], Hm[45], Dp[10], Dm[10];
  dm_zHdd11(G, y, D);
  for (int k = 0; k < 10; ++k) {
    Dp[k] = D[k] + kH * B[k];
    Dm[k] = D[k] - kH * B[k];
  }
  dm_Hdd11(Hp, Dp, Q);
  dm_Hdd11(Hm, Dm, Q);
  for (int k = 0; k < 45; ++k) EXPECT_NEAR(G[k], (Hp[k] - Hm[k]) / kH, 1e-8) << k;
  // dm_zhYdd11 is twice dm_Ydd11 taken at B in place of D (linear in its block).
  double C[90], Y[90];
  dm_zhYdd11(C, y);
  dm_Ydd11(Y, B);
  for (int k = 0; k < 90; ++k) EXPECT_NEAR(C[k], 2 * Y[k], 1e-14);
  // dm_zhudd11 is the derivative of 2 dm_udd11 along B at fixed Q.
  double h[9], up[9], um[9];
  dm_zhudd11(h, y, D);
  dm_udd11(up, Dp, Q);
  dm_udd11(um, Dm, Q);
  for (int a = 0; a < 9; ++a) EXPECT_NEAR(h[a], (up[a] - um[a]) / kH, 1e-8) << a;
  // dm_zuudd11 = 2 y . dm_zhudd11 taken along the trace direction: the c
  // derivative of the multiplier term Tr(R {D, B}) twice over, by differences of D along E00.
  const auto phi = [&](double t) {
    double Dt[10], R[10], DB[10];
    for (int k = 0; k < 10; ++k) Dt[k] = D[k];
    Dt[0] += t;
    dm_mm4ss0(R, Dt);
    for (int k = 0; k < 10; ++k) R[k] += Q[k];
    dm_mm4sss(DB, Dt, B);
    return dm_m4t(R, DB, 1, 1, 1);
  };
  const double h2 = 1e-3;
  EXPECT_NEAR(dm_zuudd11(y, D), 2 * (phi(h2) - 2 * phi(0) + phi(-h2)) / (h2 * h2), 1e-5);
}

// The atom's problem with mixing angle: summed blocks, trace c, reference.
struct Atom {
  double Q[20];
  double c = 1.2, phi0 = 2.0, b = 0.6;
};

Atom atom(unsigned seed, bool q1 = true) {
  Atom a;
  positive_block(a.Q, seed);
  positive_block(a.Q + 10, seed + 100);
  if (!q1)
    for (int k = 10; k < 20; ++k) a.Q[k] = 0;
  return a;
}

// x from a Newton solution of G = 0 started at v = 0, phi = phi0.
std::vector<double> solve(const Atom& a) {
  std::vector<double> x(10, 0.0);
  x[9] = a.phi0;
  for (int it = 0; it < 60; ++it) {
    double G[10], H[55], M[10][11];
    dm_fdda11(nullptr, G, H, x.data(), a.Q, a.c, a.phi0, a.b);
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) M[i][j] = H[pk(i, j)];
      M[i][10] = -G[i];
    }
    for (int p = 0; p < 10; ++p)
      for (int i = p + 1; i < 10; ++i) {
        const double f = M[i][p] / M[p][p];
        for (int j = p; j < 11; ++j) M[i][j] -= f * M[p][j];
      }
    double dx[10];
    for (int i = 9; i >= 0; --i) {
      double s = M[i][10];
      for (int j = i + 1; j < 10; ++j) s -= M[i][j] * dx[j];
      dx[i] = s / M[i][i];
    }
    for (int i = 0; i < 10; ++i) x[i] += 0.5 * dx[i] * (it < 10 ? 1.0 : 2.0);
  }
  return x;
}

TEST(DmAtomicBlockFunction, ObjectiveAndItsDerivatives) {
  const Atom a = atom(21);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> r(-0.5, 0.5);
  double x[10], u[10];
  for (double& v : x) v = r(g);
  for (double& v : u) v = r(g);
  x[9] = 1.1;
  double G[10], H[55], Fu, Gu[10];
  dm_fdda11(nullptr, G, H, x, a.Q, a.c, a.phi0, a.b);
  dm_fzdda11(&Fu, Gu, u, x, a.Q, a.c, a.phi0, a.b);
  double gu = 0;
  for (int k = 0; k < 10; ++k) gu += G[k] * u[k];
  EXPECT_NEAR(Fu, gu, 1e-13);
  for (int i = 0; i < 10; ++i) {
    double xp[10], xm[10], Fp, Fm, Gp[10], Gm[10];
    for (int k = 0; k < 10; ++k) xp[k] = xm[k] = x[k];
    xp[i] += kH;
    xm[i] -= kH;
    dm_fdda11(&Fp, Gp, nullptr, xp, a.Q, a.c, a.phi0, a.b);
    dm_fdda11(&Fm, Gm, nullptr, xm, a.Q, a.c, a.phi0, a.b);
    EXPECT_TRUE(near(G[i], (Fp - Fm) / (2 * kH), 1e-8)) << i;
    for (int j = 0; j < 10; ++j) EXPECT_TRUE(near(H[pk(i, j)], (Gp[j] - Gm[j]) / (2 * kH), 1e-7)) << i << "," << j;
  }
  // dm_Hdda11 at the same block and angle; the derivative over Q.
  double D[10], Hd[55], Y[200];
  dm_m4_2(D, x);
  D[0] += a.c;
  const double cs[2] = {std::cos(x[9]), std::sin(x[9])}, ref[2] = {a.b * std::cos(a.phi0), a.b * std::sin(a.phi0)};
  dm_Hdda11(Hd, D, a.Q, cs, ref);
  for (int k = 0; k < 55; ++k) EXPECT_NEAR(Hd[k], H[k], 1e-12);
  dm_Ydda11(Y, D, a.Q, cs);
  for (int j = 0; j < 20; ++j) {
    Atom p = a, m = a;
    p.Q[j] += kH;
    m.Q[j] -= kH;
    double Gp[10], Gm[10], f1[10], dQ[20] = {};
    dQ[j] = 1;
    dm_fdda11(nullptr, Gp, nullptr, x, p.Q, a.c, a.phi0, a.b);
    dm_fdda11(nullptr, Gm, nullptr, x, m.Q, a.c, a.phi0, a.b);
    dm_f1dda11(f1, x, a.Q, dQ, a.c);
    for (int r2 = 0; r2 < 10; ++r2) {
      EXPECT_TRUE(near(Y[10 * j + r2], (Gp[r2] - Gm[r2]) / (2 * kH), 1e-8)) << j << "," << r2;
      EXPECT_NEAR(f1[r2], Y[10 * j + r2], 1e-14);
    }
  }
  // Q1 = 0: the angle meets only its reference.
  const Atom z = atom(21, false);
  dm_fdda11(nullptr, G, H, x, z.Q, z.c, z.phi0, z.b);
  EXPECT_NEAR(G[9], 0.5 * z.b * std::sin(x[9] - z.phi0), 1e-15);
  EXPECT_NEAR(H[54], 0.5 * z.b * std::cos(x[9] - z.phi0), 1e-15);
  for (int k = 45; k < 54; ++k) EXPECT_EQ(H[k], 0.0);
}

TEST(DmAtomicBlockFunction, DerivativesOfTheSolution) {
  const Atom a = atom(33);
  const std::vector<double> x = solve(a);
  double G[10];
  dm_fdda11(nullptr, G, nullptr, x.data(), a.Q, a.c, a.phi0, a.b);
  for (const double v : G) ASSERT_NEAR(v, 0.0, 1e-12);
  double D[10], dphi[20], dD[200], tphi[20], tD[200];
  dm_m4_2(D, x.data());
  D[0] += a.c;
  const double cs[2] = {std::cos(x[9]), std::sin(x[9])}, ref[2] = {a.b * std::cos(a.phi0), a.b * std::sin(a.phi0)};
  dm_Xdda11(dphi, dD, D, a.Q, cs, ref, 1);
  dm_Xdda11(tphi, tD, D, a.Q, cs, ref, -1);
  double U[10], z[20];
  std::mt19937 g(8);
  std::uniform_real_distribution<double> r(-1, 1);
  for (double& v : U) v = r(g);
  const double uphi = 0.7;
  dm_zdda11(z, U, &uphi, D, a.Q, cs, ref);
  for (int j = 0; j < 20; ++j) {
    Atom p = a, m = a;
    p.Q[j] += kH;
    m.Q[j] -= kH;
    const std::vector<double> xp = solve(p), xm = solve(m);
    EXPECT_TRUE(near(dphi[j], (xp[9] - xm[9]) / (2 * kH), 1e-6)) << j;
    double Dp[10], Dm[10];
    dm_m4_2(Dp, xp.data());
    dm_m4_2(Dm, xm.data());
    const double wj = diagonal(j % 10) ? 1.0 : 2.0;
    EXPECT_NEAR(tphi[j], dphi[j] / wj, 1e-14);
    for (int k = 0; k < 10; ++k) {
      EXPECT_TRUE(near(dD[10 * j + k], (Dp[k] - Dm[k]) / (2 * kH), 1e-6)) << j << "," << k;
      EXPECT_NEAR(tD[10 * j + k], dD[10 * j + k] * (diagonal(k) ? 1.0 : 2.0) / wj, 1e-13);
    }
    // The adjoint: (Tr(U dD_j) + uphi dphi_j) / w_j.
    EXPECT_NEAR(z[j], (dm_m4t(U, dD + 10 * j, 1, 1, 1) + uphi * dphi[j]) / wj, 1e-12) << j;
  }
}

TEST(DmAtomicBlockFunction, SecondOrderAdjointOfTheSolution) {
  const Atom a = atom(33);
  const std::vector<double> x = solve(a);
  double D[10];
  dm_m4_2(D, x.data());
  D[0] += a.c;
  const double cs[2] = {std::cos(x[9]), std::sin(x[9])}, ref[2] = {a.b * std::cos(a.phi0), a.b * std::sin(a.phi0)};
  double U[10], ZZ[210];
  std::mt19937 g(8);
  std::uniform_real_distribution<double> r(-1, 1);
  for (double& v : U) v = r(g);
  const double uphi = 0.7;
  dm_zzdda11(ZZ, U, &uphi, D, a.Q, cs, ref);
  // Central differences of the adjoint blocks over every element of Q, the
  // atom re-solved: the full 20 x 20 table, both mirror entries of ZZ.
  for (int j = 0; j < 20; ++j) {
    Atom p = a, m = a;
    p.Q[j] += kH;
    m.Q[j] -= kH;
    const std::vector<double> xp = solve(p), xm = solve(m);
    double Dp[10], Dm[10], zp[20], zm[20];
    dm_m4_2(Dp, xp.data());
    dm_m4_2(Dm, xm.data());
    Dp[0] += a.c;
    Dm[0] += a.c;
    const double csp[2] = {std::cos(xp[9]), std::sin(xp[9])}, csm[2] = {std::cos(xm[9]), std::sin(xm[9])};
    dm_zdda11(zp, U, &uphi, Dp, p.Q, csp, ref);
    dm_zdda11(zm, U, &uphi, Dm, m.Q, csm, ref);
    for (int k = 0; k < 20; ++k) {
      const double wk = diagonal(k % 10) ? 1.0 : 2.0;
      const double est = wk * (zp[k] - zm[k]) / (2 * kH);
      EXPECT_TRUE(near(ZZ[pk(k, j)], est, 1e-6)) << k << "," << j << " " << ZZ[pk(k, j)] << " " << est;
    }
  }
}

TEST(DmAtomicBlockFunction, SecondOrderPieces) {
  const Atom a = atom(21);
  std::mt19937 g(13);
  std::uniform_real_distribution<double> r(-0.5, 0.5);
  double x[10], y[10], u[10], dQ[20];
  for (double& v : x) v = r(g);
  for (double& v : y) v = r(g);
  for (double& v : u) v = r(g);
  for (double& v : dQ) v = r(g);
  x[9] = 1.1;
  const double ref[2] = {a.b * std::cos(a.phi0), a.b * std::sin(a.phi0)};
  // The block and angle at x + t y.
  const auto at = [&](double t, double* D, double* cs) {
    double xt[10];
    for (int k = 0; k < 10; ++k) xt[k] = x[k] + t * y[k];
    dm_m4_2(D, xt);
    D[0] += a.c;
    cs[0] = std::cos(xt[9]);
    cs[1] = std::sin(xt[9]);
  };
  double D[10], cs[2], Dp[10], csp[2], Dm[10], csm[2];
  at(0, D, cs);
  at(kH, Dp, csp);
  at(-kH, Dm, csm);
  // dm_zHdda11 and dm_zVdda11: derivatives of H and Y along y.
  double Hy[55], Hp[55], Hm[55], V[200], Yp[200], Ym[200];
  dm_zHdda11(Hy, y, D, a.Q, cs, ref);
  dm_Hdda11(Hp, Dp, a.Q, csp, ref);
  dm_Hdda11(Hm, Dm, a.Q, csm, ref);
  for (int k = 0; k < 55; ++k) EXPECT_TRUE(near(Hy[k], (Hp[k] - Hm[k]) / (2 * kH), 1e-7)) << k;
  dm_zVdda11(V, y, D, a.Q, cs);
  dm_Ydda11(Yp, Dp, a.Q, csp);
  dm_Ydda11(Ym, Dm, a.Q, csm);
  for (int k = 0; k < 200; ++k) EXPECT_TRUE(near(V[k], (Yp[k] - Ym[k]) / (2 * kH), 1e-7)) << k;
  // dm_zWdda11: y . (the derivative of column j of Y over element i of Q).
  double W[210] = {};
  dm_zWdda11(W, y, cs);
  for (int i = 0; i < 20; ++i) {
    Atom p = a, m = a;
    p.Q[i] += kH;
    m.Q[i] -= kH;
    dm_Ydda11(Yp, D, p.Q, cs);
    dm_Ydda11(Ym, D, m.Q, cs);
    for (int j = 0; j < 20; ++j) {
      double s = 0;
      for (int k = 0; k < 10; ++k) s += y[k] * (Yp[10 * j + k] - Ym[10 * j + k]) / (2 * kH);
      EXPECT_NEAR(W[pk(i, j)], s, 1e-8) << i << "," << j;
    }
  }
  // dm_fz1dda11: the derivative of H u along dQ.
  double f1[10], Gp[10], Gm[10];
  dm_fz1dda11(f1, u, x, a.Q, dQ, a.c);
  Atom p = a, m = a;
  for (int k = 0; k < 20; ++k) {
    p.Q[k] += kH * dQ[k];
    m.Q[k] -= kH * dQ[k];
  }
  dm_fzdda11(nullptr, Gp, u, x, p.Q, a.c, a.phi0, a.b);
  dm_fzdda11(nullptr, Gm, u, x, m.Q, a.c, a.phi0, a.b);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(near(f1[k], (Gp[k] - Gm[k]) / (2 * kH), 1e-7)) << k;
}

TEST(DmRotationSolvers, AngleConditionRoots) {
  const double A = 1.3, B = -0.4, C = 0.7;
  const auto f = [&](double t) { return A * std::sin(t) - B * std::cos(t) - 0.5 * C * std::sin(2 * t); };
  double theta = 0.2, cs[2] = {std::cos(0.2), std::sin(0.2)};
  ASSERT_EQ(dm_as4(&theta, A, B, C), 0);
  ASSERT_EQ(dm_cs4(cs, A, B, C), 0);
  EXPECT_NEAR(f(theta), 0.0, 1e-14);
  EXPECT_NEAR(f(std::atan2(cs[1], cs[0])), 0.0, 1e-14);
  EXPECT_NEAR(cs[0] * cs[0] + cs[1] * cs[1], 1.0, 1e-15);
  // At a root the angle stays.
  const double root = theta;
  ASSERT_EQ(dm_as4(&theta, A, B, C), 0);
  EXPECT_NEAR(theta, root, 1e-15);
  // No iterations: -1 with the angle and block untouched.
  double t = 0.5, Bk[10] = {7}, S[10] = {}, P[10] = {};
  EXPECT_EQ(dm_aqcdd11(&t, Bk, S, P, 0, 4, 2.0, 0.1, 0.5, 1e-12), -1);
  EXPECT_EQ(t, 0.5);
  EXPECT_EQ(Bk[0], 7.0);
}

}  // namespace
}  // namespace qv
