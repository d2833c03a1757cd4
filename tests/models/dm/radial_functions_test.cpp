// Pair radial functions of the dd1 pair kernels: every derivative against
// central differences of the value (and of the first derivatives), the 2x2
// block form against its explicit eigen-decomposition twin and its
// symmetries, the degenerate block, the relations between the forms and the
// sharp square-root forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/electronic/dm_fdb.hpp"
#include "models/dm/electronic/dm_ftb1.hpp"

namespace qv::radial_functions_test {
namespace {

// Analytic derivatives of the pair functions are checked by shifting one argument at a time by kH
// and taking central differences. The functions under test share one packed layout: the value or
// values, then the first derivatives, then the lower triangle of the second derivatives.
// First-derivative entries are compared with differences of values and second-derivative entries
// with differences of first derivatives, so a wrong first derivative can also upset the
// second-order checks. The same scheme runs from the scalar hinge through the 2x2 blocks up to a
// five-atom energy.
constexpr double w = 0.8, wa = 1.3, az = 1.25, ax = 0.875, c = 1.5;
// The truncation error of a central difference goes as kH squared, about 1e-10, and rounding adds
// about 1e-16/1e-5 = 1e-11 for values near 1. A much smaller or larger step would use up the
// margin below the 1e-7 to 1e-9 tolerances.
constexpr double kH = 1e-5;

// Absolute for small b and relative for large b: with b = 0 the limit is tol, with b = 99 it is
// 100 tol. A NaN on either side compares false and so fails the check.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

TEST(DmRadialFunctions, HingeAndItsDerivatives) {
  // Filled with 9 so that the zeros expected for a negative x must have been written by the call.
  double out[3] = {9, 9, 9};
  dm_ftb0(out, 2, -0.3, w, wa, az);
  for (const double v : out) EXPECT_EQ(v, 0.0);
  // The smallest point is far larger than kH, so x - kH stays positive and the difference does not
  // straddle the hinge at 0.
  for (const double x : {0.05, 0.4, 2.0}) {
    double f[3], p[3], m[3];
    dm_ftb0(f, 2, x, w, wa, az);
    dm_ftb0(p, 2, x + kH, w, wa, az);
    dm_ftb0(m, 2, x - kH, w, wa, az);
    EXPECT_GT(f[0], 0.0);
    EXPECT_TRUE(near(f[1], (p[0] - m[0]) / (2 * kH), 1e-8));
    EXPECT_TRUE(near(f[2], (p[1] - m[1]) / (2 * kH), 1e-8));
  }
  // Large k x: the hinge is x/(w + wa).
  double f;
  dm_ftb0(&f, 0, 60.0, w, wa, az);
  EXPECT_NEAR(f, 60.0 / (w + wa), 1e-9);
  double r;
  dm_frtb0(&r, 0.4, w, wa, az);
  dm_ftb0(&f, 0, 0.4, w, wa, az);
  EXPECT_NEAR(r * r, f, 1e-15);
  // A last argument of 0 selects the sharp form, here sqrt(0.4/2.1), about 0.436.
  dm_frtb0(&r, 0.4, w, wa, 0);
  EXPECT_NEAR(r, std::sqrt(0.4 / (w + wa)), 1e-15);
}

TEST(DmRadialFunctions, MeanAndHalfGapForms) {
  for (const double u : {0.3, 1.1}) {
    // v = 0 is the case without a gap; its backward step evaluates the functions at a negative v.
    for (const double v : {0.0, 0.2, 0.9}) {
      double F[6], G[6];
      dm_ftb1(F, G, 2, u, v, w, wa, az, ax);
      for (int i = 0; i < 2; ++i) {
        double Fp[6], Gp[6], Fm[6], Gm[6];
        dm_ftb1(Fp, Gp, 1, u + (i == 0 ? kH : 0), v + (i == 1 ? kH : 0), w, wa, az, ax);
        dm_ftb1(Fm, Gm, 1, u - (i == 0 ? kH : 0), v - (i == 1 ? kH : 0), w, wa, az, ax);
        EXPECT_TRUE(near(F[1 + i], (Fp[0] - Fm[0]) / (2 * kH), 1e-8));
        EXPECT_TRUE(near(G[1 + i], (Gp[0] - Gm[0]) / (2 * kH), 1e-8));
        for (int j = 0; j <= i; ++j) {
          // Second derivatives follow the value and two first derivatives: (0,0), (1,0), (1,1)
          // land at 3, 4, 5.
          const int p = 3 + i * (i + 1) / 2 + j;
          EXPECT_TRUE(near(F[p], (Fp[1 + j] - Fm[1 + j]) / (2 * kH), 1e-7)) << u << v << i << j;
          EXPECT_TRUE(near(G[p], (Gp[1 + j] - Gm[1 + j]) / (2 * kH), 1e-7));
        }
      }
      // The eigenvalue form: F1 = F - G, G2 = 2 G at x0 = mean - v, x1 = mean + v.
      const double mean = 0.4, x0 = mean - v, x1 = mean + v, x2 = (u + mean) / w;
      // The mean cancels between the two parametrisations: u = 0.3 gives x2 = 0.7/0.8 = 0.875, and
      // w x2 - mean is 0.3 again. Ten entries hold one value, three first and six second
      // derivatives.
      double F1[10], G2[10];
      dm_ftb1n(F1, G2, 2, x0, x1, x2, w, wa, az, ax);
      EXPECT_NEAR(F1[0], F[0] - G[0], 1e-14);
      EXPECT_NEAR(G2[0], 2 * G[0], 1e-14);
      if (v == 0) {
        EXPECT_EQ(G2[0], 0.0);
      }
      const double x[3] = {x0, x1, x2};
      for (int i = 0; i < 3; ++i) {
        double xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, Fp[10], Gp[10], Fm[10], Gm[10];
        // For v = 0 this step lifts x0 above x1, so the derivatives must also hold where the two
        // eigenvalues change order.
        xp[i] += kH;
        xm[i] -= kH;
        dm_ftb1n(Fp, Gp, 1, xp[0], xp[1], xp[2], w, wa, az, ax);
        dm_ftb1n(Fm, Gm, 1, xm[0], xm[1], xm[2], w, wa, az, ax);
        EXPECT_TRUE(near(F1[1 + i], (Fp[0] - Fm[0]) / (2 * kH), 1e-8));
        EXPECT_TRUE(near(G2[1 + i], (Gp[0] - Gm[0]) / (2 * kH), 1e-8));
        for (int j = 0; j <= i; ++j) {
          const int p = 4 + i * (i + 1) / 2 + j;
          EXPECT_TRUE(near(F1[p], (Fp[1 + j] - Fm[1 + j]) / (2 * kH), 1e-7));
          EXPECT_TRUE(near(G2[p], (Gp[1 + j] - Gm[1 + j]) / (2 * kH), 1e-7));
        }
      }
    }
  }
}

TEST(DmRadialFunctions, BlockForm) {
  const double M[3] = {0.35, -0.12, 0.6};
  // 30 = 3 components + 3 x 3 first + 6 x 3 second derivatives, with the component index running
  // fastest.
  double R[30], R0[3];
  dm_ftb1m(R, M, 2, c, w, wa, az, ax);
  dm_ftb1m_0(R0, M, c, w, wa, az, ax);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(R[k], R0[k], 1e-14);
  // Exchanging the diagonal entries only relabels the block, so the diagonal of the result must be
  // exchanged too.
  const double Ms[3] = {M[2], M[1], M[0]};
  double Rs[3];
  dm_ftb1m(Rs, Ms, 0, c, w, wa, az, ax);
  EXPECT_NEAR(Rs[0], R[2], 1e-14);
  EXPECT_NEAR(Rs[2], R[0], 1e-14);
  for (int i = 0; i < 3; ++i) {
    double Mp[3] = {M[0], M[1], M[2]}, Mm[3] = {M[0], M[1], M[2]}, Rp[12], Rm[12];
    Mp[i] += kH;
    Mm[i] -= kH;
    dm_ftb1m(Rp, Mp, 1, c, w, wa, az, ax);
    dm_ftb1m(Rm, Mm, 1, c, w, wa, az, ax);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(near(R[3 + 3 * i + k], (Rp[k] - Rm[k]) / (2 * kH), 1e-8)) << i << k;
      for (int j = 0; j < 3; ++j) {
        // Both orders of i and j reach the same stored entry, (0,2) and (2,0) both giving 3, so
        // mixed derivatives are checked from both sides.
        const int p = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
        EXPECT_TRUE(near(R[12 + 3 * p + k], (Rp[3 + 3 * j + k] - Rm[3 + 3 * j + k]) / (2 * kH), 1e-7)) << i << j << k;
      }
    }
  }
  // A degenerate block: equal diagonal, no coupling; finite derivatives.
  const double Md[3] = {0.4, 0, 0.4};
  double Rd[30];
  // The two eigenvalues coincide here, where a plain division by their gap would be 0/0.
  dm_ftb1m(Rd, Md, 2, c, w, wa, az, ax);
  EXPECT_EQ(Rd[1], 0.0);
  EXPECT_NEAR(Rd[0], Rd[2], 1e-15);
  for (const double v : Rd) EXPECT_TRUE(std::isfinite(v));
  // Order 1 leaves the second-derivative entries as they were.
  double Ro[30];
  for (double& v : Ro) v = 7;
  dm_ftb1m(Ro, M, 1, c, w, wa, az, ax);
  for (int k = 12; k < 30; ++k) EXPECT_EQ(Ro[k], 7.0);
}

TEST(DmRadialFunctions, SquareRootForms) {
  double a, b, a2, b2;
  // Smooth: the square roots of the eigenvalue form; the gap has no effect.
  dm_frtb1(&a, &b, 0.2, 0.7, 1.4, w, wa, 0.3, az, ax);
  // The split is 0.7 - 0.2 = 0.5, so the gaps 0.3 and 5.0 lie on either side of it, and the
  // results must still agree exactly.
  dm_frtb1(&a2, &b2, 0.2, 0.7, 1.4, w, wa, 5.0, az, ax);
  double F1, G2;
  dm_ftb1n(&F1, &G2, 0, 0.2, 0.7, 1.4, w, wa, az, ax);
  EXPECT_NEAR(a * a, F1, 1e-14);
  EXPECT_NEAR(b * b, G2, 1e-14);
  EXPECT_EQ(a, a2);
  EXPECT_EQ(b, b2);
  // Sharp: a split below the gap gives no second value.
  dm_frtb1(&a, &b, 0.2, 0.7, 1.4, w, wa, 0.8, 0, ax);
  EXPECT_EQ(b, 0.0);
  // u = 1.12 - 0.45 = 0.67, the second number being the mean of 0.2 and 0.7; a is then
  // sqrt(0.67/2.9), about 0.481.
  const double u = 1.4 * w - 0.45;
  EXPECT_NEAR(a, std::sqrt(u / (2 * w + wa)), 1e-15);
  dm_frtb1(&a, &b, 0.2, 0.7, 1.4, w, wa, 0.1, 0, ax);
  // h is half of what the split exceeds the gap by: 0.5 (0.5 - 0.1) = 0.2. With m about 2.23, a
  // squared is about 0.077 and b squared is 0.4/1.3, about 0.308.
  const double h = 0.5 * (0.5 - 0.1), m = 1 + 2 * w / wa;
  EXPECT_NEAR(a, std::sqrt((u - m * h) / (2 * w + wa)), 1e-15);
  EXPECT_NEAR(b, std::sqrt(2 * h / wa), 1e-15);
}

TEST(DmBondFunctions, ValuesAndDerivatives) {
  const double p = 0.6;
  double f[3], fp[3], fm[3];
  dm_fdb(f, 2, 1.0, p);
  EXPECT_NEAR(f[0], 1.0, 1e-15);
  for (const double x : {0.3, 1.4}) {
    dm_fdb(f, 2, x, p);
    dm_fdb(fp, 1, x + kH, p);
    dm_fdb(fm, 1, x - kH, p);
    EXPECT_TRUE(near(f[1], (fp[0] - fm[0]) / (2 * kH), 1e-9));
    EXPECT_TRUE(near(f[2], (fp[1] - fm[1]) / (2 * kH), 1e-8));
  }
  // Diagonal blocks: the sum and the matrix of f on the diagonal.
  const double D[3] = {0.4, 0, 0.9};
  double F[10], R[30], a[3], c[3];
  dm_fdb1(F, D, 0, p);
  dm_fdb(a, 0, 0.4, p);
  dm_fdb(c, 0, 0.9, p);
  EXPECT_NEAR(F[0], a[0] + c[0], 1e-15);
  dm_fdb1m(R, D, 0, p);
  EXPECT_NEAR(R[0], a[0], 1e-15);
  EXPECT_NEAR(R[1], 0.0, 1e-15);
  EXPECT_NEAR(R[2], c[0], 1e-15);
  const double M[3] = {0.35, -0.2, 0.8};
  dm_fdb1(F, M, 2, p);
  dm_fdb1m(R, M, 2, p);
  // The trace of the matrix form must equal the scalar form for a coupled block too, not just for
  // the diagonal one above.
  EXPECT_NEAR(R[0] + R[2], F[0], 1e-14);
  for (int i = 0; i < 3; ++i) {
    double Mp[3] = {M[0], M[1], M[2]}, Mm[3] = {M[0], M[1], M[2]}, Fp[4], Fm[4], Rp[12], Rm[12];
    Mp[i] += kH;
    Mm[i] -= kH;
    dm_fdb1(Fp, Mp, 1, p);
    dm_fdb1(Fm, Mm, 1, p);
    dm_fdb1m(Rp, Mp, 1, p);
    dm_fdb1m(Rm, Mm, 1, p);
    EXPECT_TRUE(near(F[1 + i], (Fp[0] - Fm[0]) / (2 * kH), 1e-8));
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(near(R[3 + 3 * i + k], (Rp[k] - Rm[k]) / (2 * kH), 1e-8)) << i << k;
    for (int j = 0; j < 3; ++j) {
      const int q = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
      EXPECT_TRUE(near(F[4 + q], (Fp[1 + j] - Fm[1 + j]) / (2 * kH), 1e-7)) << i << j;
      for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(near(R[12 + 3 * q + k], (Rp[3 + 3 * j + k] - Rm[3 + 3 * j + k]) / (2 * kH), 1e-7)) << i << j << k;
    }
  }
}

TEST(DmBondFunctions, BondEnergyOfAPairVector) {
  test::dm_arena();
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  b->ab[0] = 0.4;
  b->ab[1] = 0.7;
  const std::vector<int32_t> codes = {1, 0, 1, 1, 0}, elem = {1, 0, 1, 1, 0};
  const std::vector<double> xyz = {0.0, 0.0, 0.0, 2.1, 0.5, -0.3, -0.8, 2.6, 0.9, 1.7, 3.9, -1.2, -2.4, -1.1, 1.6};
  // N counts the 3n coordinates and L the entries of X; H is a packed triangle of 120 entries and
  // Q has N rows of length L.
  const int n = 5, N = 15, L = 10 + 9;
  std::vector<double> X(L);
  for (int k = 0; k < L; ++k) X[k] = 0.1 + 0.03 * k;
  const auto energy = [&](const std::vector<double>& x, const std::vector<double>& X2) {
    double E = 0;
    std::vector<double> g(L, 0.0);
    dm_ehb(&E, g.data(), X2.data(), x.data(), codes.data(), elem.data(), b, n);
    return E;
  };
  double E = 0;
  std::vector<double> dE(L, 0.0), G(N, 0.0), H(N * (N + 1) / 2, 0.0), Q(N * L, 0.0);
  dm_ehb(&E, dE.data(), X.data(), xyz.data(), codes.data(), elem.data(), b, n);
  dm_ehbx(G.data(), X.data(), xyz.data(), codes.data(), elem.data(), b, n);
  // The null argument leaves out the response part, so Q holds just the mixed derivatives by
  // coordinate and X at this point.
  dm_ehbxx(H.data(), Q.data(), X.data(), nullptr, xyz.data(), codes.data(), elem.data(), b, L, n);
  for (int k = 0; k < L; ++k) {
    std::vector<double> Xp = X, Xm = X;
    Xp[k] += kH;
    Xm[k] -= kH;
    EXPECT_TRUE(near(dE[k], (energy(xyz, Xp) - energy(xyz, Xm)) / (2 * kH), 1e-8)) << k;
  }
  for (int c = 0; c < N; ++c) {
    std::vector<double> xp = xyz, xm = xyz;
    xp[c] += kH;
    xm[c] -= kH;
    EXPECT_TRUE(near(G[c], (energy(xp, X) - energy(xm, X)) / (2 * kH), 1e-8)) << c;
    std::vector<double> Gp(N, 0.0), Gm(N, 0.0), dp(L, 0.0), dm(L, 0.0);
    double e0 = 0;
    dm_ehbx(Gp.data(), X.data(), xp.data(), codes.data(), elem.data(), b, n);
    dm_ehbx(Gm.data(), X.data(), xm.data(), codes.data(), elem.data(), b, n);
    dm_ehb(&e0, dp.data(), X.data(), xp.data(), codes.data(), elem.data(), b, n);
    dm_ehb(&e0, dm.data(), X.data(), xm.data(), codes.data(), elem.data(), b, n);
    // One displaced coordinate gives a whole row of second derivatives, of which l <= c is stored:
    // c = 2, l = 1 is entry 4.
    for (int l = 0; l <= c; ++l) EXPECT_TRUE(near(H[c * (c + 1) / 2 + l], (Gp[l] - Gm[l]) / (2 * kH), 1e-7)) << c << l;
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(Q[c * L + k], (dp[k] - dm[k]) / (2 * kH), 1e-7)) << c << k;
  }
  // The response part: half the second derivatives over X times dXdR.
  std::vector<double> R(N * L), Q2(N * L, 0.0), H2(N * (N + 1) / 2, 0.0);
  // A reproducible pattern from -0.05 to 0.07 with both signs; row c plays the change of X with
  // coordinate c.
  for (int k = 0; k < N * L; ++k) R[k] = 0.01 * ((k * 7) % 13) - 0.05;
  dm_ehbxx(H2.data(), Q2.data(), X.data(), R.data(), xyz.data(), codes.data(), elem.data(), b, L, n);
  for (int c = 0; c < N; ++c) {
    std::vector<double> Xp = X, Xm = X, dp(L, 0.0), dm(L, 0.0);
    for (int k = 0; k < L; ++k) {
      // Shifting X along the whole row gives the second derivatives times that row from two calls,
      // without building the L x L matrix.
      Xp[k] += kH * R[c * L + k];
      Xm[k] -= kH * R[c * L + k];
    }
    double e0 = 0;
    dm_ehb(&e0, dp.data(), Xp.data(), xyz.data(), codes.data(), elem.data(), b, n);
    dm_ehb(&e0, dm.data(), Xm.data(), xyz.data(), codes.data(), elem.data(), b, n);
    for (int k = 0; k < L; ++k)
      EXPECT_TRUE(near(Q2[c * L + k] - Q[c * L + k], 0.5 * (dp[k] - dm[k]) / (2 * kH), 1e-7)) << c << k;
  }
  // The response argument may change Q only, so the coordinate block must come out identical.
  for (int k = 0; k < N * (N + 1) / 2; ++k) EXPECT_EQ(H2[k], H[k]);
}

}  // namespace
}  // namespace qv::radial_functions_test
