// The atomic stage of the dd1 map: the per-atom solve of block and angle
// against the stationarity of the atomic block function, its forward
// product against differences of re-solved atoms, its adjoint as the
// transpose of the forward product (one and several vectors), the
// derivative of the adjoint product against differences of it, the derived
// blocks with their forms, and the stop of a solve that cannot converge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/electronic/dm_fdda11.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Builds a fixed five-atom problem, solves each atom's block and angle from its pair sums, and
// uses that solution as the base point for the derivative tests. Forward products are compared
// with differences of fully re-solved atoms, adjoint products with the forward ones through the
// trace product, and second derivatives with differences of the adjoint. Angles, blocks and pair
// sums therefore have to belong to the same solve whenever they are passed together. The derived
// blocks are tested at freely chosen angles, with no solve.
constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
// Half-width of every central difference here: truncation goes as kH^2 = 1e-10, while errors in
// the differenced values are magnified by 1/(2*kH) = 5e4.
constexpr double kH = 1e-5;

// Relative for large b and absolute for small: with tol = 1e-6, b = 100 allows 1.01e-4 and b = 0
// allows 1e-6.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

// A molecule with every pair code, its pair sums from positive pair values
// and perpendicular blocks that are positive, the targets and the weights.
struct Stage {
  // A nonzero code means a packed block of ten entries and an angle, a zero code a single entry.
  // Block offsets thus advance by 10, 1, 10, 10, 1, and three atoms own an angle.
  std::vector<int32_t> codes = {1, 0, 1, 1, 0};
  std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  int n = 5;
  DmDd1Sizes z;
  std::vector<double> S, tau, W;
  Stage() {
    z = dm_dd1_sizes(codes.data(), n);
    std::vector<double> axes(z.axes), d;
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    std::mt19937 g(17);
    std::uniform_real_distribution<double> u(0.1, 0.5);
    test::add_random_pairs(d, codes, n, g, u);
    // Two blocks per atom, so the atom at offset o in P starts at 2*o in S.
    S.assign(2 * z.h, 0.0);
    dm_cadd1(S.data(), d.data(), axes.data(), xyz.data(), codes.data(), n);
    tau = {4.0, 1.0, 4.3, 3.8, 0.9};
    W = {1.0, 1.0, 1.2, 0.9, 1.0};
    // After the n atom weights comes a triple for each atom with an angle, starting at n + 3*m.
    // Its last two numbers are the cosine and sine of 120 degrees: 0.25 + 0.75 = 1.
    for (int m = 0; m < z.n1; ++m) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  }
  // The solved angles and blocks for pair sums s.
  void solve(std::vector<double>& ang, std::vector<double>& P, const std::vector<double>& s) const {
    // Empty angles are filled with the standard start. Angles passed in are kept as the starting
    // point, so a solve at slightly moved sums begins beside the base solution and is differenced
    // against the same one.
    if (ang.empty()) {
      ang.resize(2 * z.n1);
      dm_c0a(ang.data(), z.n1, -0.5);
    }
    P.assign(z.h, 0.0);
    // Differencing two solves divides their leftover error by 2e-5, so the threshold is very
    // tight: 2^-48 is about 3.6e-15.
    dm_add1(ang.data(), P.data(), s.data(), tau.data(), W.data(), codes.data(), 0x1p-48, n, 32);
  }
};

// Each test body makes its own Stage. As a fixture member it would be constructed before SetUp has
// called dm_arena.
class DmAtomicStage : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// Trace contraction over one vector of blocks (width 10 or 1 per atom, times f).
double block_dot(const double* a, const double* b, const std::vector<int32_t>& codes, int f) {
  double s = 0;
  // Packed off-diagonal entries stand for two matrix elements, hence the factor 2 in kF; entries
  // 0, 2, 5 and 9 are the diagonal. With f = 2 the same walk covers pair sums, whose atoms hold
  // two blocks each.
  for (size_t k = 0, o = 0; k < codes.size(); o += f * (codes[k] ? 10 : 1), ++k)
    for (int h = 0; h < f; ++h)
      if (codes[k])
        for (int e = 0; e < 10; ++e) s += kF[e] * a[o + 10 * h + e] * b[o + 10 * h + e];
      else
        s += a[o + h] * b[o + h];
  return s;
}

TEST_F(DmAtomicStage, SolveIsStationary) {
  const Stage st;
  std::vector<double> ang, P;
  st.solve(ang, P, st.S);
  // The offset o moves on for every atom, but m counts just those with an angle; the early
  // continue skips ++m and still advances o.
  for (int a = 0, o = 0, m = 0; a < st.n; o += st.codes[a] ? 10 : 1, ++a) {
    if (!st.codes[a]) {
      EXPECT_EQ(P[o], st.tau[a]);
      continue;
    }
    double x[10], G[10];
    // Nine of the ten unknowns are the entries after the first, and k = 1, 4, 8 hit the diagonal
    // ones at 2, 5 and 9. Entry 0 is no unknown: the trace fixes it, as checked below.
    for (int k = 0; k < 9; ++k) x[k] = P[o + 1 + k] - (k == 1 || k == 4 || k == 8 ? 1.0 : 0.0);  // P - I
    x[9] = std::atan2(ang[2 * m + 1], ang[2 * m]);
    const double b = st.W[st.n + 3 * m] / st.W[a];
    // The trace is passed relative to the unit block, whose trace is 4: a target of 4.3 becomes
    // 0.3.
    dm_fdda11(nullptr, G, nullptr, x, st.S.data() + 2 * o, st.tau[a] - 4, std::atan2(std::sqrt(0.75), -0.5), b);
    for (const double v : G) EXPECT_NEAR(v, 0.0, 1e-10);
    EXPECT_NEAR(P[o] + P[o + 2] + P[o + 5] + P[o + 9], st.tau[a], 1e-12);
    ++m;
  }
}

TEST_F(DmAtomicStage, ForwardAndAdjointProducts) {
  const Stage st;
  std::vector<double> ang, P;
  st.solve(ang, P, st.S);
  const int h = st.z.h, n1 = st.z.n1, k = 2;
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> dS(k * 2 * h), gP(k * h), gang(k * n1);
  for (double& v : dS) v = u(g);
  for (double& v : gP) v = u(g);
  for (double& v : gang) v = u(g);
  std::vector<double> dang(k * n1), dP(k * h);
  dm_axdd1(dang.data(), dP.data(), dS.data(), ang.data(), P.data(), st.S.data(), st.W.data(), st.codes.data(), st.n, k);
  for (int v = 0; v < k; ++v) {
    // The angles are copied because solve both starts from them and overwrites them.
    std::vector<double> Sp = st.S, Sm = st.S, ap = ang, am = ang, Pp, Pm;
    for (int e = 0; e < 2 * h; ++e) {
      Sp[e] += kH * dS[v * 2 * h + e];
      Sm[e] -= kH * dS[v * 2 * h + e];
    }
    st.solve(ap, Pp, Sp);
    st.solve(am, Pm, Sm);
    for (int e = 0; e < h; ++e) EXPECT_TRUE(near(dP[v * h + e], (Pp[e] - Pm[e]) / (2 * kH), 1e-6)) << v << "," << e;
    for (int m = 0; m < n1; ++m) {
      // One number per angle is compared, so the cosine-sine pairs go back to angles. atan2 jumps
      // by 2*pi at the negative axis, so the solved angles must stay clear of it.
      const double dphi = std::atan2(ap[2 * m + 1], ap[2 * m]) - std::atan2(am[2 * m + 1], am[2 * m]);
      EXPECT_TRUE(near(dang[v * n1 + m], dphi / (2 * kH), 1e-6)) << v << "," << m;
    }
  }
  // The adjoint is the transpose under the trace product, for one vector
  // (through the contraction) and for several (through the matrices).
  for (const int kk : {1, 2}) {
    std::vector<double> gS(kk * 2 * h, 0.0);
    dm_aydd1(gS.data(), gang.data(), gP.data(), ang.data(), P.data(), st.S.data(), st.W.data(), st.codes.data(), st.n,
             kk);
    for (int v = 0; v < kk; ++v) {
      // The identity tested is <gS, dS> = <gP, dP> + <gang, dang>, with dP and dang from the
      // forward product above. No differencing is involved, so 1e-10 is a fair bound.
      double rhs = block_dot(gP.data() + v * h, dP.data() + v * h, st.codes, 1);
      for (int m = 0; m < n1; ++m) rhs += gang[v * n1 + m] * dang[v * n1 + m];
      EXPECT_NEAR(block_dot(gS.data() + v * 2 * h, dS.data() + v * 2 * h, st.codes, 2), rhs, 1e-10) << kk;
    }
  }
}

TEST_F(DmAtomicStage, DerivativeOfTheAdjointProduct) {
  const Stage st;
  std::vector<double> ang, P;
  st.solve(ang, P, st.S);
  const int h = st.z.h, n1 = st.z.n1, k = 2;
  std::mt19937 g(9);
  std::uniform_real_distribution<double> u(-1, 1);
  // One weight vector gP, gang is held fixed while k = 2 directions of the pair sums are applied
  // to it.
  std::vector<double> dS(k * 2 * h), gP(h), gang(n1), out(k * 2 * h, 0.0);
  for (double& v : dS) v = u(g);
  for (double& v : gP) v = u(g);
  for (double& v : gang) v = u(g);
  dm_ayxdd1(out.data(), dS.data(), gang.data(), gP.data(), ang.data(), P.data(), st.S.data(), st.W.data(),
            st.codes.data(), st.n, k);
  // Central differences of the adjoint product at the re-solved atoms.
  for (int v = 0; v < k; ++v) {
    std::vector<double> Sp = st.S, Sm = st.S, ap = ang, am = ang, Pp, Pm;
    for (int e = 0; e < 2 * h; ++e) {
      Sp[e] += kH * dS[v * 2 * h + e];
      Sm[e] -= kH * dS[v * 2 * h + e];
    }
    st.solve(ap, Pp, Sp);
    st.solve(am, Pm, Sm);
    std::vector<double> gp(2 * h, 0.0), gm(2 * h, 0.0);
    // Sums, angles and blocks all come from the displaced solve. Keeping any of them at the base
    // point would lose part of the total derivative.
    dm_aydd1(gp.data(), gang.data(), gP.data(), ap.data(), Pp.data(), Sp.data(), st.W.data(), st.codes.data(), st.n, 1);
    dm_aydd1(gm.data(), gang.data(), gP.data(), am.data(), Pm.data(), Sm.data(), st.W.data(), st.codes.data(), st.n, 1);
    for (int e = 0; e < 2 * h; ++e)
      EXPECT_TRUE(near(out[v * 2 * h + e], (gp[e] - gm[e]) / (2 * kH), 1e-6)) << v << "," << e;
  }
  // A second derivative: symmetric under the trace product of pair sums.
  EXPECT_NEAR(block_dot(out.data(), dS.data() + 2 * h, st.codes, 2), block_dot(out.data() + 2 * h, dS.data(), st.codes, 2),
              1e-10);
  // One-orbital atoms get nothing.
  for (int v = 0; v < k; ++v)
    for (int a = 0, o = 0; a < st.n; o += st.codes[a] ? 10 : 1, ++a) {
      if (st.codes[a]) continue;
      // A one-entry atom's block equals its target whatever the pair sums are, so it has no second
      // derivative.
      EXPECT_EQ(out[v * 2 * h + 2 * o], 0.0);
    }
}

TEST_F(DmAtomicStage, CheckRoutinePrintsSmallDifferences) {
  const Stage st;
  std::vector<double> ang, P;
  st.solve(ang, P, st.S);
  std::mt19937 g(10);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> gP(st.z.h), gang(st.z.n1);
  for (double& v : gP) v = u(g);
  for (double& v : gang) v = u(g);
  testing::internal::CaptureStdout();
  dm_ayxdd1_test(nullptr, gang.data(), gP.data(), ang.data(), P.data(), st.S.data(), st.tau.data(), st.W.data(),
                 st.codes.data(), st.n, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // Relative to the largest analytic entry of each unit direction.
  const int h2 = 2 * st.z.h;
  std::vector<double> X(h2 * h2, 0.0), Y(h2 * h2, 0.0);
  // Stepping by h2 + 1 walks the diagonal, making X a unit matrix: vector v displaces pair-sum
  // entry v alone.
  for (int e = 0; e < h2; ++e) X[e * (h2 + 1)] = 1;
  dm_ayxdd1(Y.data(), X.data(), gang.data(), gP.data(), ang.data(), P.data(), st.S.data(), st.W.data(),
            st.codes.data(), st.n, h2);
  int v = 0;
  // The v-th "max=" in the text belongs to unit direction v; at + 4 skips the tag so that stod
  // starts at the number.
  for (size_t at = out.find("max="); at != std::string::npos && v < h2; at = out.find("max=", at + 4), ++v) {
    double big = 0;
    for (int e = 0; e < h2; ++e) big = std::fmax(big, std::fabs(Y[v * h2 + e]));
    EXPECT_LT(std::stod(out.substr(at + 4)), 1e-7 * (1 + big)) << v;
  }
  // Without this count, output lacking the tag would pass, since the loop would compare nothing.
  EXPECT_EQ(v, h2);  // one line per unit direction of the pair sums
  EXPECT_EQ(out.rfind("X:", 0), 0u);
}

TEST_F(DmAtomicStage, DerivedBlocks) {
  const Stage st;
  const int h = st.z.h, n1 = st.z.n1;
  std::vector<double> ang(2 * n1);
  for (int m = 0; m < n1; ++m) {
    // The derived blocks are plain functions of sums and angles, so no solve is needed. The angles
    // 0.7, 1.7 and 2.7 stay below pi, and atan2 gives them back unwrapped.
    ang[2 * m] = std::cos(0.7 + m);
    ang[2 * m + 1] = std::sin(0.7 + m);
  }
  std::mt19937 g(6);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> dS(2 * h), dphi(n1), G(h);
  for (double& v : dS) v = u(g);
  for (double& v : dphi) v = u(g);
  for (double& v : G) v = u(g);
  std::vector<double> C(h), dC(h);
  dm_ddc1(C.data(), st.S.data(), ang.data(), st.codes.data(), st.n);
  dm_ddcx1(dC.data(), dS.data(), dphi.data(), st.S.data(), ang.data(), st.codes.data(), st.n);
  // Fills out with the derived blocks at a point shifted by t along (dS, dphi) and returns the
  // shifted angles, which the adjoint differences below reuse.
  const auto moved = [&](double t, std::vector<double>& out) {
    std::vector<double> s = st.S, a = ang;
    for (int e = 0; e < 2 * h; ++e) s[e] += t * dS[e];
    for (int m = 0; m < n1; ++m) {
      const double p = std::atan2(ang[2 * m + 1], ang[2 * m]) + t * dphi[m];
      a[2 * m] = std::cos(p);
      a[2 * m + 1] = std::sin(p);
    }
    out.assign(h, 0.0);
    dm_ddc1(out.data(), s.data(), a.data(), st.codes.data(), st.n);
    return a;
  };
  std::vector<double> Cp, Cm;
  moved(kH, Cp);
  moved(-kH, Cm);
  for (int e = 0; e < h; ++e) EXPECT_TRUE(near(dC[e], (Cp[e] - Cm[e]) / (2 * kH), 1e-8)) << e;
  // The adjoint: <gS, dS> + <gang, dphi> = <G, dC>.
  std::vector<double> gS(2 * h, 0.0), ga(n1, 0.0);
  dm_ddcy1(gS.data(), ga.data(), G.data(), st.S.data(), ang.data(), st.codes.data(), st.n);
  double lhs = block_dot(gS.data(), dS.data(), st.codes, 2);
  for (int m = 0; m < n1; ++m) lhs += ga[m] * dphi[m];
  // Forward and adjoint are both analytic, so this holds to rounding, unlike the differences with
  // their 1e-8.
  EXPECT_NEAR(lhs, block_dot(G.data(), dC.data(), st.codes, 1), 1e-12);
  // Its derivative along (dS, dphi) against the difference of the adjoint.
  std::vector<double> oS(2 * h, 0.0), oa(n1, 0.0);
  dm_ddcyx1(oS.data(), oa.data(), dS.data(), dphi.data(), G.data(), st.S.data(), ang.data(), st.codes.data(), st.n);
  std::vector<double> sp = st.S, sm = st.S;
  for (int e = 0; e < 2 * h; ++e) {
    sp[e] += kH * dS[e];
    sm[e] -= kH * dS[e];
  }
  std::vector<double> tmp, gSp(2 * h, 0.0), gSm(2 * h, 0.0), gap(n1, 0.0), gam(n1, 0.0);
  // Just the angles are wanted, so the blocks land in tmp. The matching sums sp and sm were
  // shifted above by the same kH.
  const std::vector<double> ap = moved(kH, tmp), am = moved(-kH, tmp);
  dm_ddcy1(gSp.data(), gap.data(), G.data(), sp.data(), ap.data(), st.codes.data(), st.n);
  dm_ddcy1(gSm.data(), gam.data(), G.data(), sm.data(), am.data(), st.codes.data(), st.n);
  for (int e = 0; e < 2 * h; ++e) EXPECT_TRUE(near(oS[e], (gSp[e] - gSm[e]) / (2 * kH), 1e-8)) << e;
  for (int m = 0; m < n1; ++m) EXPECT_TRUE(near(oa[m], (gap[m] - gam[m]) / (2 * kH), 1e-8)) << m;
}

TEST_F(DmAtomicStage, UnconvergedSolveStops) {
  const Stage st;
  std::vector<double> ang(2 * st.z.n1), P(st.z.h);
  // The start is the 120-degree angle, and the expected message reports it as sine 0.86602540,
  // then cosine -0.5. The final argument 0 makes the solver give up with this starting angle still
  // in place.
  dm_c0a(ang.data(), st.z.n1, -0.5);
  QV_EXPECT_STOP(
      dm_add1(ang.data(), P.data(), st.S.data(), st.tau.data(), st.W.data(), st.codes.data(), 0x1p-32, st.n, 0),
      "a\\(1\\) =  0.86602540,-0.50000000");
}

}  // namespace
}  // namespace qv
