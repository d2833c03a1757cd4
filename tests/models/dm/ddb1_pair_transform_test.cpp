// The DDb1 pair transforms against the closed forms of their fits (the
// stationary point of the one-dimensional least squares, the in-plane
// eigenpairs from an orthonormal frame of the test's own), and the pair
// factor blocks against the pair blocks they factor.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "models/dm/density_optimisation/dm_db11.hpp"
#include "models/dm/density_optimisation/dm_ddb01.hpp"
#include "models/dm/density_optimisation/dm_ddb11.hpp"
#include "models/dm/density_optimisation/dm_ddtb11.hpp"
#include "models/dm/density_optimisation/dm_tdb11.hpp"
#include "models/dm/electronic/dm_ftb1.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Element (i, j) of a packed 4x4 block.
double at(const double* D, int i, int j) { return i >= j ? D[i * (i + 1) / 2 + j] : D[j * (j + 1) / 2 + i]; }

double uDu(const double* D, const double* u) {
  double s = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) s += u[i] * at(D, i, j) * u[j];
  return s;
}

// Unit bond vector in the orbital order (z, x, y).
void bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[2] - R2[2], R1[0] - R2[0], R1[1] - R2[1]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int a = 0; a < 3; ++a) e[a] = d[a] / r;
}

void random_block(double* D, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-0.6, 0.6);
  for (int k = 0; k < 10; ++k) D[k] = u(g);
}

TEST(DmDDb1PairTransform, OneOrbitalPairs) {
  // Stationary point of omega (s - b)^2/2 + c1 (s + X1)^2/2 + c2 (s + X2)^2/2.
  struct Case {
    double D1, D2, beta, omega, c1, c2, p0;
  } cases[] = {{0.2, -0.1, 0.8, 1.5, 0.4, 0.7, 0}, {-0.3, 0.5, 0.6, 0.9, 1.2, 0.3, 0}, {2.0, 1.5, 0.5, 1, 1, 1, 0},
               {2.0, 1.5, 0.5, 1, 1, 1, 0.25}};
  for (const Case& c : cases) {
    double h = -1;
    dm_tdb00(&h, c.D1, c.D2, c.beta, c.omega, c.c1, c.c2, c.p0);
    const double s = (c.beta * c.omega - c.c1 * c.D1 - c.c2 * c.D2) / (c.omega + c.c1 + c.c2);
    EXPECT_NEAR(h * h, s > 0 ? s : 0.0, 1e-14) << c.D1;
  }
  // A sharp smooth positive part (large p0) meets the clamp away from 0.
  double hs, hc;
  dm_tdb00(&hs, 0.1, 0.05, 0.8, 1.5, 0.4, 0.7, 1e3);
  dm_tdb00(&hc, 0.1, 0.05, 0.8, 1.5, 0.4, 0.7, 0);
  EXPECT_NEAR(hs, hc, 1e-12);
  // The mixed pair reads u^T D4 u, u = (cos th, sin th e) toward R1.
  std::mt19937 g(7);
  double D4[10];
  random_block(D4, g);
  const double R1[3] = {0.3, 1.9, -0.4}, R2[3] = {-0.5, 0.2, 0.6};
  double e[3];
  bond(e, R1, R2);
  for (double th : {0.0, 0.7, 1.5707963267948966, 2.4}) {
    const double cs[2] = {std::cos(th), std::sin(th)}, u[4] = {cs[0], cs[1] * e[0], cs[1] * e[1], cs[1] * e[2]};
    double h, h0;
    dm_tdb01(&h, -0.2, D4, cs, R1, R2, 0.9, 1.3, 0.6, 0.8, 0);
    dm_tdb00(&h0, -0.2, uDu(D4, u), 0.9, 1.3, 0.6, 0.8, 0);
    EXPECT_NEAR(h, h0, 1e-14) << th;
    EXPECT_GT(h, 0.1) << th;
  }
  // At th = 0 only the s,s element counts.
  const double cs0[2] = {1, 0};
  double h1, h2;
  dm_tdb01(&h1, -0.2, D4, cs0, R1, R2, 0.9, 1.3, 0.6, 0.8, 0);
  dm_tdb00(&h2, -0.2, D4[0], 0.9, 1.3, 0.6, 0.8, 0);
  EXPECT_NEAR(h1, h2, 1e-15);
}

TEST(DmDDb1PairTransform, FourOrbitalPairs) {
  std::mt19937 g(11);
  const double R1[3] = {0.4, -0.3, 1.1}, R2[3] = {-0.9, 0.8, -0.2};
  const double csa[2] = {std::cos(0.9), std::sin(0.9)}, csb[2] = {std::cos(1.2), std::sin(1.2)};
  const double b0 = 0.7, b1 = 1.6, w0 = 1.4, w1 = 1.1, w2 = 0.02, c1 = 0.6, c2 = 0.8;
  double e[3];
  bond(e, R1, R2);
  // Empty reduced blocks: the pi vector lies along the bond.
  const double Z[10] = {0};
  double h[4];
  dm_tdb11(h, Z, Z, csa, csb, R1, b0, b1, w0, w1, w2, c1, c2, 0, R2, 0, 0);
  EXPECT_NEAR(h[0], std::sqrt(b0 * w0 / (w0 + c1 + c2)), 1e-14);
  const double s1 = std::sqrt(b1 * w1 / (2 * w1 + c1 + c2));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(std::fabs(h[1 + a]), s1 * std::fabs(e[a]), 1e-12) << a;
  // Random reduced blocks: the sigma fit, and the pi vector from the
  // eigenpairs of c1 Da_pp + c2 Db_pp in a frame (e, t1, t2) of the plane.
  for (int trial = 0; trial < 4; ++trial) {
    double Da[10], Db[10];
    random_block(Da, g);
    random_block(Db, g);
    dm_tdb11(h, Da, Db, csa, csb, R1, b0, b1, w0, w1, w2, c1, c2, 0, R2, 0, 0);
    const double ua[4] = {csa[0], -csa[1] * e[0], -csa[1] * e[1], -csa[1] * e[2]};
    const double ub[4] = {csb[0], csb[1] * e[0], csb[1] * e[1], csb[1] * e[2]};
    const double s = (b0 * w0 - c1 * uDu(Da, ua) - c2 * uDu(Db, ub)) / (w0 + c1 + c2);
    EXPECT_NEAR(h[0] * h[0], s, 1e-14) << trial;
    double M[3][3];
    for (int a = 0; a < 3; ++a)
      for (int c = 0; c < 3; ++c) M[a][c] = c1 * at(Da, a + 1, c + 1) + c2 * at(Db, a + 1, c + 1);
    // t1 perpendicular to e, t2 = e x t1.
    double t1[3] = {e[1], -e[0], 0};
    const double n1 = std::hypot(t1[0], t1[1]);
    for (double& t : t1) t /= n1;
    const double t2[3] = {e[1] * t1[2] - e[2] * t1[1], e[2] * t1[0] - e[0] * t1[2], e[0] * t1[1] - e[1] * t1[0]};
    auto form = [&](const double* p, const double* q) {
      double v = 0;
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c < 3; ++c) v += p[a] * M[a][c] * q[c];
      return v;
    };
    const double m11 = form(t1, t1), m12 = form(t1, t2), m22 = form(t2, t2);
    const double mean = 0.5 * (m11 + m22), half = std::hypot(0.5 * (m11 - m22), m12);
    double r1, r2;
    dm_frtb1(&r1, &r2, mean - half, mean + half, b1, w1, c1 + c2, w2, 0, 0);
    const double F = h[1] * e[0] + h[2] * e[1] + h[3] * e[2];
    const double p1 = h[1] * t1[0] + h[2] * t1[1] + h[3] * t1[2], p2 = h[1] * t2[0] + h[2] * t2[1] + h[3] * t2[2];
    EXPECT_GT(std::fmin(r1, r2), 0.05) << trial;
    EXPECT_NEAR(std::fabs(F), r1, 1e-12) << trial;
    EXPECT_NEAR(std::hypot(p1, p2), r2, 1e-12) << trial;
    // (p1, p2) lies along the eigenvector of the lower eigenvalue.
    EXPECT_NEAR((m11 - (mean - half)) * p1 + m12 * p2, 0.0, 1e-12) << trial;
    EXPECT_NEAR(m12 * p1 + (m22 - (mean - half)) * p2, 0.0, 1e-12) << trial;
  }
  // An in-plane eigenvalue below -4 stops naming the pair.
  double Dn[10] = {0};
  Dn[2] = Dn[5] = Dn[9] = -5 / c1;
  QV_EXPECT_STOP(dm_tdb11(h, Dn, Z, csa, csb, R1, b0, b1, w0, w1, w2, c1, c2, 0, R2, 0, 0, 2),
                 "pi fit of pair 3: in-plane eigenvalue -5 at or below -4");
}

TEST(DmDDb1PairTransform, FactorBlocks) {
  const double R1[3] = {0.4, -0.3, 1.1}, R2[3] = {-0.9, 0.8, -0.2};
  double e[3];
  bond(e, R1, R2);
  struct Case {
    double h, ta, tb, w[3];
  } cases[] = {{0.8, 0.9, 1.2, {0.3, -0.5, 0.2}},
               {-0.6, 0.4, 2.1, {0.0, 0.0, 0.0}},
               {0.7, 0.0, 0.0, {0.45 * e[0], 0.45 * e[1], 0.45 * e[2]}},
               {0.5, 1.1, 0.3, {0.2 * e[1], -0.2 * e[0], 0.0}}};
  for (const Case& c : cases) {
    const double x[6] = {c.h, c.ta, c.tb, c.w[0], c.w[1], c.w[2]};
    double X[16], B1[10], B2[10];
    dm_db11(X, x, R1, R2);
    const double ha = c.h, csa[2] = {std::cos(c.ta), std::sin(c.ta)}, csb[2] = {std::cos(c.tb), std::sin(c.tb)};
    dm_ddb11(B1, B2, &ha, csa, csb, c.w, R1, R2);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j <= i; ++j) {
        double ata = 0, aat = 0;
        for (int k = 0; k < 4; ++k) ata += X[4 * k + i] * X[4 * k + j], aat += X[4 * i + k] * X[4 * j + k];
        EXPECT_NEAR(ata, at(B1, i, j), 1e-14) << c.h << " " << i << j;
        EXPECT_NEAR(aat, at(B2, i, j), 1e-14) << c.h << " " << i << j;
      }
    // Exchanging the atoms leaves the pi factor (the p-p block at h = 0).
    double Y[16], Yr[16];
    const double x0[6] = {0, c.ta, c.tb, c.w[0], c.w[1], c.w[2]};
    dm_db11(Y, x0, R1, R2);
    dm_db11(Yr, x0, R2, R1);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(Y[k], Yr[k], 1e-15) << k;
  }
  // The mixed pair: X X^T = the four-orbital block, X^T X = h^2.
  const double x[2] = {-0.7, 1.3}, cs[2] = {std::cos(1.3), std::sin(1.3)}, h = 0.7;
  double X[4], q1, B[10];
  dm_db01(X, x, R1, R2);
  dm_ddb01(&q1, B, &h, cs, R1, R2);
  double n2 = 0;
  for (int i = 0; i < 4; ++i) {
    n2 += X[i] * X[i];
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(X[i] * X[j], at(B, i, j), 1e-15) << i << j;
  }
  EXPECT_NEAR(n2, q1, 1e-15);
}

// The updated pair blocks are the pair blocks of the smooth transforms; their
// derivatives agree with central differences.
TEST(DmDDb1PairTransform, UpdatedPairBlocks) {
  std::mt19937 g(5);
  const double R1[3] = {0.4, -0.3, 1.1}, R2[3] = {-0.9, 0.8, -0.2};
  const double csa[2] = {std::cos(0.9), std::sin(0.9)}, csb[2] = {std::cos(1.2), std::sin(1.2)};
  const double b0 = 0.7, b1 = 1.6, w0 = 1.4, w1 = 1.1, c1 = 0.6, c2 = 0.8, p0 = 2.0, p1 = 1.5, p2 = 3.0;
  constexpr double kh = 1e-5;
  for (int trial = 0; trial < 3; ++trial) {
    double Da[10], Db[10], dDa[10], dDb[10], Ba[10], Bb[10], Xa[10], Xb[10];
    random_block(Da, g);
    random_block(Db, g);
    random_block(dDa, g);
    random_block(dDb, g);
    dm_ddtb11(Ba, Bb, Da, Db, csa, csb, b0, b1, w0, w1, c1, c2, p0, p1, R1, R2, p2);
    double h[4], B1[10], B2[10];
    dm_tdb11(h, Da, Db, csa, csb, R1, b0, b1, w0, w1, 0.3, c1, c2, p0, R2, p1, p2);
    dm_ddb11(B1, B2, h, csa, csb, h + 1, R1, R2);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(Ba[k], B1[k], 1e-13) << trial << " " << k;
      EXPECT_NEAR(Bb[k], B2[k], 1e-13) << trial << " " << k;
    }
    EXPECT_GT(h[0], 0.1);
    EXPECT_GT(std::fabs(h[1]) + std::fabs(h[2]) + std::fabs(h[3]), 0.1);
    dm_ddtxb11(Xa, Xb, Da, Db, dDa, dDb, b0, b1, w0, w1, c1, c2, p0, p1, csa, csb, R1, R2, p2);
    double P[4][10], M[4][10];
    for (int k = 0; k < 10; ++k) P[0][k] = Da[k] + kh * dDa[k], P[1][k] = Db[k] + kh * dDb[k];
    for (int k = 0; k < 10; ++k) M[0][k] = Da[k] - kh * dDa[k], M[1][k] = Db[k] - kh * dDb[k];
    dm_ddtb11(P[2], P[3], P[0], P[1], csa, csb, b0, b1, w0, w1, c1, c2, p0, p1, R1, R2, p2);
    dm_ddtb11(M[2], M[3], M[0], M[1], csa, csb, b0, b1, w0, w1, c1, c2, p0, p1, R1, R2, p2);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(Xa[k], (P[2][k] - M[2][k]) / (2 * kh), 1e-8) << trial << " " << k;
      EXPECT_NEAR(Xb[k], (P[3][k] - M[3][k]) / (2 * kh), 1e-8) << trial << " " << k;
    }
    // The check routine over the 20 unit directions.
    testing::internal::CaptureStdout();
    dm_ddtxb11_test2(Da, Db, csa, csb, R1, R2, b0, b1, w0, w1, c1, c2, p0, p1, p2);
    const std::string out = testing::internal::GetCapturedStdout();
    int count = 0;
    for (size_t at = out.find("d: max="); at != std::string::npos; at = out.find("d: max=", at + 1), ++count) {
      const char* q = out.c_str() + at + 7;
      char* end;
      EXPECT_LT(std::strtod(q, &end), 1e-6);
      EXPECT_LT(std::strtod(end + 1, nullptr), 1e-6);
    }
    EXPECT_EQ(count, 20);
  }
  // One-orbital pairs: the squares of the smooth transforms, and derivatives.
  double D4[10], dD4[10];
  random_block(D4, g);
  random_block(dD4, g);
  const double cs[2] = {std::cos(1.3), std::sin(1.3)};
  double Q1, Q2, B[10], h0, hb;
  dm_ddtb00(&Q1, &Q2, 0.2, -0.1, 0.8, 1.5, 0.4, 0.7, p0);
  dm_tdb00(&h0, 0.2, -0.1, 0.8, 1.5, 0.4, 0.7, p0);
  EXPECT_NEAR(Q1, h0 * h0, 1e-14);
  EXPECT_EQ(Q1, Q2);
  dm_ddtb01(&Q1, B, -0.2, D4, cs, R1, 0.9, 1.3, 0.6, 0.8, p0, R2);
  dm_tdb01(&hb, -0.2, D4, cs, R1, R2, 0.9, 1.3, 0.6, 0.8, p0);
  double q1, Bh[10];
  dm_ddb01(&q1, Bh, &hb, cs, R1, R2);
  EXPECT_NEAR(Q1, q1, 1e-14);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(B[k], Bh[k], 1e-14) << k;
  double dQ1, dQ2, dB[10], Qp, Qm, Bp[10], Bm[10], D4p[10], D4m[10];
  dm_ddtxb00(&dQ1, &dQ2, 0.2, -0.1, 0.3, -0.7, 0.8, 1.5, 0.4, 0.7, p0);
  dm_ddtb00(&Qp, &Q2, 0.2 + 0.3 * kh, -0.1 - 0.7 * kh, 0.8, 1.5, 0.4, 0.7, p0);
  dm_ddtb00(&Qm, &Q2, 0.2 - 0.3 * kh, -0.1 + 0.7 * kh, 0.8, 1.5, 0.4, 0.7, p0);
  EXPECT_NEAR(dQ1, (Qp - Qm) / (2 * kh), 1e-8);
  EXPECT_EQ(dQ1, dQ2);
  for (int k = 0; k < 10; ++k) D4p[k] = D4[k] + kh * dD4[k], D4m[k] = D4[k] - kh * dD4[k];
  dm_ddtxb01(&dQ1, dB, -0.2, D4, 0.4, dD4, 0.9, 1.3, 0.6, 0.8, p0, cs, R1, R2);
  dm_ddtb01(&Qp, Bp, -0.2 + 0.4 * kh, D4p, cs, R1, 0.9, 1.3, 0.6, 0.8, p0, R2);
  dm_ddtb01(&Qm, Bm, -0.2 - 0.4 * kh, D4m, cs, R1, 0.9, 1.3, 0.6, 0.8, p0, R2);
  EXPECT_NEAR(dQ1, (Qp - Qm) / (2 * kh), 1e-8);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(dB[k], (Bp[k] - Bm[k]) / (2 * kh), 1e-8) << k;
  EXPECT_GT(std::fabs(dQ1), 1e-3);
  // A <= 0: no sigma part and no derivative of it.
  dm_ddtb00(&Q1, &Q2, 3.0, 2.0, 0.8, 1.5, 0.4, 0.7, p0);
  dm_ddtxb00(&dQ1, &dQ2, 3.0, 2.0, 1.0, 1.0, 0.8, 1.5, 0.4, 0.7, p0);
  EXPECT_EQ(Q1, 0.0);
  EXPECT_EQ(dQ1, 0.0);
}

TEST(DmDDb1PairTransform, UpdatedPairBlockEdges) {
  std::mt19937 g(9);
  const double R1[3] = {0.4, -0.3, 1.1}, R2[3] = {-0.9, 0.8, -0.2};
  const double csa[2] = {std::cos(0.9), std::sin(0.9)}, csb[2] = {std::cos(1.2), std::sin(1.2)};
  double Da[10], Db[10], Xa[10], Xb[10];
  random_block(Da, g);
  random_block(Db, g);
  // A change of the s,s elements alone leaves the pi part: Ba' = s' ua ua^T.
  const double dS[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  dm_ddtxb11(Xa, Xb, Da, Db, dS, dS, 0.7, 1.6, 1.4, 1.1, 0.6, 0.8, 2.0, 1.5, csa, csb, R1, R2, 3.0);
  double e[3];
  bond(e, R1, R2);
  const double ua[4] = {csa[0], -csa[1] * e[0], -csa[1] * e[1], -csa[1] * e[2]};
  const double ds = Xa[0] / (ua[0] * ua[0]);
  EXPECT_GT(std::fabs(ds), 1e-3);
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) EXPECT_NEAR(Xa[k], ds * ua[i] * ua[j], 1e-14) << k;
  // Empty blocks: equal in-plane eigenvalues, a value but no derivative.
  const double Z[10] = {0};
  double Ba[10], Bb[10];
  dm_ddtb11(Ba, Bb, Z, Z, csa, csb, 0.7, 1.6, 1.4, 1.1, 0.6, 0.8, 2.0, 1.5, R1, R2, 3.0);
  EXPECT_TRUE(std::isfinite(Ba[9]));
  QV_EXPECT_STOP(dm_ddtxb11(Xa, Xb, Z, Z, Da, Db, 0.7, 1.6, 1.4, 1.1, 0.6, 0.8, 2.0, 1.5, csa, csb, R1, R2, 3.0, 4),
                 "updated pi block of pair 5: equal in-plane eigenvalues 0");
  double Dn[10] = {0};
  Dn[2] = Dn[5] = Dn[9] = -8;
  QV_EXPECT_STOP(dm_ddtb11(Ba, Bb, Dn, Z, csa, csb, 0.7, 1.6, 1.4, 1.1, 0.6, 0.8, 2.0, 1.5, R1, R2, 3.0),
                 "updated pi block of the pair at .*: in-plane eigenvalue at or below -4: -4.8");
}

}  // namespace
}  // namespace qv
