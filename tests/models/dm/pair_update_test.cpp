// The pair update of the dd1 map on a molecule with every pair code: the
// forward form against central differences in the pair variables, the
// diagonal quantities and the angles, the adjoint as its transpose, the
// bond-value forms (with the changes of their gradient) against differences
// and each other, and the coordinate forms against differences with the
// axes following the bonds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dd1/dm_tdd1.hpp"
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
#include "models/dm/dm_fixture.hpp"

namespace qv::pair_update_test {
namespace {

// Weights for the ten stored values of a symmetric 4x4 block, kept row by row as a lower triangle.
// The diagonal sits at 0, 2, 5 and 9 and counts once; every other entry stands for two matrix
// elements and counts twice. An atom with a one-value block uses kF[0] = 1.
constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
// Step of the central differences. The quotient divides by 2e-5 and its truncation error goes with
// the square of the step, about 1e-10 times a third derivative, which leaves room below the 1e-7
// tolerance.
constexpr double kH = 1e-5;

// Mixes absolute and relative tolerance, with b as the reference: at b = 0 the bound is tol, at b
// = 99 it is 100 tol. A NaN on either side makes the comparison false, so it counts as a failure.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

// Base point and directions for the update tests. d, F and phi are the variables, dd, dF and dphi
// the direction they move along, and w the weights that contract T to a scalar. The tests hold it
// const and displace copies, so each difference starts from the same point.
struct Update {
  std::vector<int32_t> codes = {1, 0, 1, 1, 0};
  std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  int n = 5;
  DmDd1Sizes z;
  std::vector<double> d, F, phi, axes, bond, pairw, atomw, consts = {1.3, 1.1, 0.9};
  std::vector<double> dd, dF, dphi, w;
  Update() {
    // The sizes come first, since every array below takes its length from z.
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    // One seeded engine feeds both distributions, and the draws for d, dd and w are interleaved.
    // An added or reordered draw therefore shifts all later values and changes the point under
    // test.
    std::mt19937 g(41);
    std::uniform_real_distribution<double> u(0.05, 0.3), s(-1, 1);
    for (int k = 0; k < z.L; ++k) {
      d.push_back(u(g));
      dd.push_back(s(g));
      w.push_back(s(g));
    }
    for (int k = 0; k < z.h; ++k) {
      F.push_back(u(g));
      dF.push_back(s(g));
    }
    for (int m = 0; m < z.n1; ++m) {
      // Angles are kept as plain values here, 1.8, 2.0, 2.2 and so on, because the differences
      // step in the angle itself; dm_csa turns them into the two numbers per angle that the update
      // takes.
      phi.push_back(1.8 + 0.2 * m);
      dphi.push_back(s(g));
    }
    bond.assign(z.Lb, 2.5);
    pairw.assign(z.Lb, 0.9);
    atomw.assign(z.weights, 0.3);
  }
  // Evaluates the update at (d, F, phi) + t (dd, dF, dphi), all three moving together. The bond
  // values are a separate argument, so t = 0 with shifted bonds gives differences in the bonds
  // alone, and t = +-kH with the base bonds gives those in the pair variables.
  std::vector<double> T(double t, const std::vector<double>& b) const {
    std::vector<double> dv = d, Fv = F, p = phi, a(2 * z.n1), out(z.L);
    for (int k = 0; k < z.L; ++k) dv[k] += t * dd[k];
    for (int k = 0; k < z.h; ++k) Fv[k] += t * dF[k];
    for (int m = 0; m < z.n1; ++m) p[m] += t * dphi[m];
    dm_csa(a.data(), p.data(), z.n1);
    dm_tdd1(out.data(), dv.data(), Fv.data(), a.data(), b.data(), axes.data(), xyz.data(), atomw.data(), pairw.data(),
            consts.data(), codes.data(), n);
    return out;
  }
};

// Checks the forward product first, against differences, and then uses it as the reference for the
// adjoint, which must satisfy w . (J x) = (J^T w) . x for the same direction x = (dd, dF, dphi).
TEST(DmPairUpdate, ForwardAndAdjoint) {
  const Update u;
  std::vector<double> ang(2 * u.z.n1), dT(u.z.L);
  dm_csa(ang.data(), u.phi.data(), u.z.n1);
  const std::vector<double> T0 = u.T(0, u.bond);
  int positive = 0;
  // Counts the positive entries of the base result. An update that returned only zeros would agree
  // with zero derivatives in every check below, and this count rules that out.
  for (const double v : T0) positive += v > 0;
  EXPECT_GT(positive, u.z.L / 2);
  dm_txdd1(dT.data(), u.dd.data(), u.dF.data(), u.dphi.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(),
           u.axes.data(), u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  const std::vector<double> Tp = u.T(kH, u.bond), Tm = u.T(-kH, u.bond);
  for (int k = 0; k < u.z.L; ++k) EXPECT_TRUE(near(dT[k], (Tp[k] - Tm[k]) / (2 * kH), 1e-7)) << k;
  std::vector<double> gd(u.z.L, 0.0), gF(u.z.h, 0.0), gphi(u.z.n1, 0.0);
  dm_tydd1(gd.data(), gF.data(), gphi.data(), u.w.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(),
           u.axes.data(), u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  // lhs contracts the forward result with w; rhs sums the adjoint's three outputs against the
  // matching parts of the direction. No difference quotient enters, so the tolerance can be 1e-12.
  double lhs = 0, rhs = 0;
  for (int k = 0; k < u.z.L; ++k) {
    lhs += u.w[k] * dT[k];
    rhs += gd[k] * u.dd[k];
  }
  for (int m = 0; m < u.z.n1; ++m) rhs += gphi[m] * u.dphi[m];
  // Walks the packed blocks, ten values for a nonzero code and one for zero: codes 1, 0, 1, 1, 0
  // give offsets 0, 10, 11, 21, 31. The offset must advance before a does, since its step is the
  // size of the block just finished. kF is needed because gF holds one matrix element per stored
  // value, while an off-diagonal change moves two.
  for (int a = 0, o = 0; a < u.n; o += u.codes[a] ? 10 : 1, ++a)
    for (int e = 0; e < (u.codes[a] ? 10 : 1); ++e) rhs += kF[e] * gF[o + e] * u.dF[o + e];
  EXPECT_NEAR(lhs, rhs, 1e-12);
}

// Works up from first to second derivatives: the change of T along dbond, the gradient gb of w . T
// in the bond values, then the changes of that gradient and of the adjoint product. Each later
// form is differenced from a function already tied to T.
TEST(DmPairUpdate, BondValueForms) {
  const Update u;
  std::vector<double> ang(2 * u.z.n1), dbond(u.z.Lb), dT(u.z.L, 0.0), gb(u.z.Lb);
  dm_csa(ang.data(), u.phi.data(), u.z.n1);
  std::mt19937 g(2);
  std::uniform_real_distribution<double> s(-1, 1);
  for (double& v : dbond) v = s(g);
  dm_tdd1b(dT.data(), dbond.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(), u.xyz.data(),
           u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  std::vector<double> bp = u.bond, bm = u.bond;
  for (int k = 0; k < u.z.Lb; ++k) {
    bp[k] += kH * dbond[k];
    bm[k] -= kH * dbond[k];
  }
  // With t = 0 the pair variables stay at the base point, so the two results differ through the
  // bond values only.
  const std::vector<double> Tp = u.T(0, bp), Tm = u.T(0, bm);
  for (int k = 0; k < u.z.L; ++k) EXPECT_TRUE(near(dT[k], (Tp[k] - Tm[k]) / (2 * kH), 1e-7)) << k;
  dm_tdd1p(gb.data(), u.w.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(), u.xyz.data(),
           u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  // Transpose check between the two bond forms: w . (dT along dbond) must equal gb . dbond, to
  // rounding.
  double lhs = 0, rhs = 0;
  for (int k = 0; k < u.z.L; ++k) lhs += u.w[k] * dT[k];
  for (int k = 0; k < u.z.Lb; ++k) rhs += gb[k] * dbond[k];
  EXPECT_NEAR(lhs, rhs, 1e-12);
  // The changes of the bond-value gradient along dbond and along (dF, dphi)
  // at fixed d, against differences of dm_tdd1p.
  std::vector<double> hb(u.z.Lb, 0.0), xb(u.z.Lb, 0.0), gp(u.z.Lb), gm(u.z.Lb);
  // hb is the second derivative of w . T in the bond values, applied to dbond.
  dm_tdd1pb(hb.data(), u.w.data(), dbond.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(),
            u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  // Bond-value gradient with F and phi displaced by t and the bonds given by b; d and w stay
  // fixed. It serves both checks: t = 0 with moved bonds for hb, and t = +-kH with the base bonds
  // for xb. out must already hold Lb values.
  const auto p_at = [&](std::vector<double>& out, double t, const std::vector<double>& b) {
    std::vector<double> Fv = u.F, p = u.phi, a(2 * u.z.n1);
    for (int k = 0; k < u.z.h; ++k) Fv[k] += t * u.dF[k];
    for (int m = 0; m < u.z.n1; ++m) p[m] += t * u.dphi[m];
    dm_csa(a.data(), p.data(), u.z.n1);
    dm_tdd1p(out.data(), u.w.data(), u.d.data(), Fv.data(), a.data(), b.data(), u.axes.data(), u.xyz.data(),
             u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  };
  p_at(gp, 0, bp);
  p_at(gm, 0, bm);
  for (int k = 0; k < u.z.Lb; ++k) EXPECT_TRUE(near(hb[k], (gp[k] - gm[k]) / (2 * kH), 1e-7)) << k;
  // xb is the mixed derivative: how the bond-value gradient changes when F and the angles move
  // along dF and dphi. dd is not passed, which is why p_at leaves d alone.
  dm_txdd1p(xb.data(), u.w.data(), u.dF.data(), u.dphi.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(),
            u.axes.data(), u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  p_at(gp, kH, u.bond);
  p_at(gm, -kH, u.bond);
  for (int k = 0; k < u.z.Lb; ++k) EXPECT_TRUE(near(xb[k], (gp[k] - gm[k]) / (2 * kH), 1e-7)) << k;
  // dm_tydd1b: the change of the adjoint product along dbond.
  std::vector<double> yd(u.z.L, 0.0), yF(u.z.h, 0.0), yphi(u.z.n1, 0.0);
  dm_tydd1b(yd.data(), yF.data(), yphi.data(), dbond.data(), u.w.data(), u.d.data(), u.F.data(), ang.data(),
            u.bond.data(), u.axes.data(), u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(),
            u.n);
  std::vector<double> adj[2];
  // Pass 0 takes the raised bonds and pass 1 the lowered ones. The three adjoint outputs go into
  // one buffer, d part at 0, block part at L and angle part at L + h.
  for (int s2 = 0; s2 < 2; ++s2) {
    adj[s2].assign(u.z.L + u.z.h + u.z.n1, 0.0);
    double* a = adj[s2].data();
    dm_tydd1(a, a + u.z.L, a + u.z.L + u.z.h, u.w.data(), u.d.data(), u.F.data(), ang.data(), (s2 ? bm : bp).data(),
             u.axes.data(), u.xyz.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  }
  // Joined in the same order as the buffers above, so that index k means the same variable in
  // both. The block entries are compared one by one in the same storage, so kF has no place here.
  std::vector<double> an = yd;
  an.insert(an.end(), yF.begin(), yF.end());
  an.insert(an.end(), yphi.begin(), yphi.end());
  for (size_t k = 0; k < an.size(); ++k) EXPECT_TRUE(near(an[k], (adj[0][k] - adj[1][k]) / (2 * kH), 1e-7)) << k;
}

TEST(DmPairUpdate, CoordinateForms) {
  const Update u;
  // The derivative arrays have one row per coordinate c = 3 * atom + direction: entry k of T is at
  // c * L + k, bond value k at c * Lb + k. Tx starts at 7.0, so an entry left unwritten would show
  // up as a wrong derivative.
  const int L = u.z.L, Lb = u.z.Lb, N = 3 * u.n;
  std::vector<double> ang(2 * u.z.n1), Tx(N * L, 7.0), g(N, 0.0), bx(N * Lb, 0.0);
  dm_csa(ang.data(), u.phi.data(), u.z.n1);
  dm_tdd1x(Tx.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(), u.xyz.data(), u.atomw.data(),
           u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  dm_tdd1g(g.data(), u.w.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(), u.xyz.data(),
           u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  dm_tdd1px(bx.data(), u.w.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), u.axes.data(), u.xyz.data(),
            u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
  // Central differences over every coordinate, the axes re-projected onto
  // the moved bonds; d, F, the angles and the bond values held.
  for (int c = 0; c < N; ++c) {
    std::vector<double> Tp(L), Tm(L), bp(Lb), bm(Lb);
    for (const double t : {kH, -kH}) {
      std::vector<double> r = u.xyz, ax = u.axes;
      r[c] += t;
      // The axes depend on the coordinates, so they are rebuilt from the base axes after r[c] has
      // moved and before either evaluation. With the old axes the quotient would miss the part of
      // the derivative that comes through them.
      dm_x1b1(ax.data(), r.data(), u.codes.data(), u.n);
      dm_tdd1((t > 0 ? Tp : Tm).data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), ax.data(), r.data(),
              u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
      dm_tdd1p((t > 0 ? bp : bm).data(), u.w.data(), u.d.data(), u.F.data(), ang.data(), u.bond.data(), ax.data(),
               r.data(), u.atomw.data(), u.pairw.data(), u.consts.data(), u.codes.data(), u.n);
    }
    // Contracts row c of Tx with w. The gradient form g must give the same number, and as both are
    // analytic the bound is 1e-12 instead of the 1e-7 of the differences.
    double wt = 0;
    for (int k = 0; k < L; ++k) {
      EXPECT_TRUE(near(Tx[c * L + k], (Tp[k] - Tm[k]) / (2 * kH), 1e-7)) << c << "," << k;
      wt += u.w[k] * Tx[c * L + k];
    }
    EXPECT_NEAR(g[c], wt, 1e-12) << c;
    for (int k = 0; k < Lb; ++k) EXPECT_TRUE(near(bx[c * Lb + k], (bp[k] - bm[k]) / (2 * kH), 1e-7)) << c << "," << k;
  }
  // Translation leaves T unchanged: the gradient sums to zero per direction.
  for (int x = 0; x < 3; ++x) {
    double s = 0;
    for (int a = 0; a < u.n; ++a) s += g[3 * a + x];
    EXPECT_NEAR(s, 0.0, 1e-12);
  }
}

// Runs test::dm_arena before the body of each map test; the DmPairUpdate tests run without it.
class DmMap : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// The map on the molecule of the update test: positive pair values with
// positive perpendicular blocks, the targets and the weights of a model.
struct Map : Update {
  std::vector<double> target = {4.0, 1.0, 4.3, 3.8, 0.9}, ang;
  Map() {
    // The base constructor has already run: its d is replaced, while its sizes, axes, bond values
    // and w stay in use.
    d.clear();
    std::mt19937 g(43);
    std::uniform_real_distribution<double> u(0.05, 0.3);
    test::add_random_pairs(d, codes, n, g, u);
    // Replaces the uniform weights by n values of 0.3 followed by three per angle. The last two of
    // the three form a unit pair, 0.25 + 0.75 = 1, and the same -0.5 sets the starting angles
    // through dm_c0a.
    atomw.assign(n, 0.3);
    for (int m = 0; m < z.n1; ++m) atomw.insert(atomw.end(), {0.3, -0.5, std::sqrt(0.75)});
    ang.resize(2 * z.n1);
    dm_c0a(ang.data(), z.n1, -0.5);
  }
  // T at d + t v, P and the angles solved there (from the given start).
  std::vector<double> T(const std::vector<double>& dv, std::vector<double>& a, std::vector<double>& P) const {
    std::vector<double> out(z.L);
    P.assign(z.h, 0.0);
    dm_tadd1(out.data(), P.data(), a.data(), dv.data(), target.data(), bond.data(), axes.data(), xyz.data(),
             atomw.data(), pairw.data(), consts.data(), codes.data(), n);
    return out;
  }
};

TEST_F(DmMap, ForwardProductOfTheResolvedMapAndItsTranspose) {
  Map m;
  std::vector<double> ang = m.ang, P;
  // Called for its side effect: ang and P become the solved state at d, the point at which the
  // products below are taken.
  m.T(m.d, ang, P);
  const int L = m.z.L, k = 2;
  std::vector<double> v(k * L);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> s(-1, 1);
  for (double& x : v) x = s(g);
  std::vector<double> Jv(k * L), dP(k * m.z.h), dphi(k * m.z.n1);
  dm_taxdd1(Jv.data(), dP.data(), dphi.data(), v.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
            m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k);
  // A larger step than kH, because each evaluation now includes a solve. An error of 1e-12 in each
  // of the two results enters the quotient as up to 1e-8 here, against 1e-7 with a step of 1e-5.
  constexpr double h = 1e-4;
  for (int c = 0; c < k; ++c) {
    // Both displaced solves start from their own copy of the solved angles, which keeps them close
    // to the solution and leaves ang untouched for the adjoint call.
    std::vector<double> dp = m.d, dm = m.d, ap = ang, am = ang, Pp, Pm;
    for (int e = 0; e < L; ++e) {
      dp[e] += h * v[c * L + e];
      dm[e] -= h * v[c * L + e];
    }
    const std::vector<double> Tp = m.T(dp, ap, Pp), Tm = m.T(dm, am, Pm);
    for (int e = 0; e < L; ++e) EXPECT_TRUE(near(Jv[c * L + e], (Tp[e] - Tm[e]) / (2 * h), 1e-5)) << c << "," << e;
    for (int e = 0; e < m.z.h; ++e) EXPECT_TRUE(near(dP[c * m.z.h + e], (Pp[e] - Pm[e]) / (2 * h), 1e-5));
  }
  // The adjoint product is the transpose of the forward one.
  std::vector<double> w(L), Jv2(k * L);
  // The adjoint form takes a single vector, here m.w; the local w receives the result. One call
  // serves both directions, since the transpose identity is then tested against each row of v.
  dm_taydd1(w.data(), m.w.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
            m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  for (int c = 0; c < k; ++c) {
    double lhs = 0, rhs = 0;
    for (int e = 0; e < L; ++e) {
      lhs += m.w[e] * Jv[c * L + e];
      rhs += w[e] * v[c * L + e];
    }
    EXPECT_NEAR(lhs, rhs, 1e-11);
  }
  // Without block outputs the same products.
  dm_taxdd1(Jv2.data(), nullptr, nullptr, v.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
            m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k);
  // Exact equality on purpose: passing null for the block and angle outputs must not alter the
  // arithmetic of the main result.
  for (int e = 0; e < k * L; ++e) EXPECT_EQ(Jv2[e], Jv[e]);
}

// Solves d = T(d), confirms it by evaluating the map again, then solves the linear response at
// that point and puts the solution back into the equation it should satisfy.
TEST_F(DmMap, FixedPointAndResponse) {
  Map m;
  std::vector<double> d = m.d, ang = m.ang, P(m.z.h);
  testing::internal::CaptureStdout();
  const int rc =
      dm_fdd1_opt(d.data(), ang.data(), P.data(), m.bond.data(), m.target.data(), m.axes.data(), 0x1p-36, m.xyz.data(),
                  m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, 128, 1);
  // The capture ends before the assertion, so a failed solve prints its own log. The assertion
  // also leaves the test, as everything after it needs the converged d, P and angles.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0) << out;
  // The closing line carries a negative counter; P and the angles belong to d.
  const size_t last = out.rfind("it=");
  ASSERT_NE(last, std::string::npos);
  // Skips the padding after the last "it=" and looks at the first character of the number: in "it=
  // -12" the search gives 1 and the character read is the minus sign.
  EXPECT_EQ(out[last + 3 + out.substr(last + 3).find_first_not_of(' ')], '-');
  std::vector<double> a2 = ang, P2;
  const std::vector<double> T = m.T(d, a2, P2);
  // Largest change the map makes to the solution; it must stay within the tolerance handed to the
  // solver, 2^-36, about 1.5e-11.
  double r = 0;
  for (int k = 0; k < m.z.L; ++k) r = std::fmax(r, std::fabs(T[k] - d[k]));
  EXPECT_LE(r, 0x1p-36);
  for (int k = 0; k < m.z.h; ++k) EXPECT_NEAR(P2[k], P[k], 1e-9);
  // The response in both senses, checked through the products themselves.
  const int L = m.z.L, k = 2;
  std::vector<double> R(k * L), X(k * L), J(k * L);
  std::mt19937 g(9);
  std::uniform_real_distribution<double> s(-1, 1);
  for (double& v : R) v = s(g);
  // Mode 1 is checked as X - J X = R with the forward product, mode -1 as X - J^T X = R with the
  // adjoint one. R is the same in both passes.
  for (const int mode : {1, -1}) {
    ASSERT_EQ(dm_fdd1_inv1(X.data(), R.data(), d.data(), P.data(), ang.data(), m.bond.data(), 0x1p-36, m.axes.data(),
                           m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k, mode,
                           256, 0),
              0);
    if (mode > 0) {
      dm_taxdd1(J.data(), nullptr, nullptr, X.data(), d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
                m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k);
    } else {
      // The forward product takes all k vectors in one call, the adjoint one at a time, hence the
      // loop over rows of length L.
      for (int c = 0; c < k; ++c)
        dm_taydd1(J.data() + c * L, X.data() + c * L, d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
                  m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    }
    for (int e = 0; e < k * L; ++e) EXPECT_NEAR(X[e] - J[e], R[e], 1e-9) << mode << "," << e;
  }
  // A zero right-hand side: X = 0 at once.
  std::vector<double> Z(L, 0.0), X0(L, 1.0);
  // X0 starts at 1.0, so the exact zeros expected below can only come from the call writing them.
  EXPECT_EQ(
      dm_fdd1_inv1(X0.data(), Z.data(), d.data(), P.data(), ang.data(), m.bond.data(), 0x1p-36, m.axes.data(),
                   m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, 1, 1, 256, 0),
      0);
  for (const double v : X0) EXPECT_EQ(v, 0.0);
}

// The map on given blocks: at the solved state it is the map itself; its
// forward form against differences along d, the blocks and the angles, and
// as the chain of the solved map's forward product; its coordinate and
// bond-value forms against differences; the coordinate gradient of the
// solved map against differences of the re-solved map.
TEST_F(DmMap, GivenBlocksAndCoordinateGradient) {
  Map m;
  std::vector<double> ang = m.ang, P;
  const std::vector<double> T0 = m.T(m.d, ang, P);
  const int L = m.z.L, h = m.z.h, n1 = m.z.n1, Lb = m.z.Lb, N = 3 * m.n;
  // The map with P and the angles taken as given: nothing is solved. Each input that some check
  // displaces is an argument; the weights, constants and codes come from m. Comparing it with m.T
  // separates the direct dependence on an input from the part that passes through the solve.
  auto Tb = [&](const std::vector<double>& dv, const std::vector<double>& Pv, const std::vector<double>& a,
                const std::vector<double>& b, const std::vector<double>& ax, const std::vector<double>& r) {
    std::vector<double> out(L);
    dm_tbdd1(out.data(), dv.data(), Pv.data(), a.data(), b.data(), ax.data(), r.data(), m.atomw.data(),
             m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    return out;
  };
  const std::vector<double> Tg = Tb(m.d, P, ang, m.bond, m.axes, m.xyz);
  for (int e = 0; e < L; ++e) EXPECT_NEAR(Tg[e], T0[e], 1e-12) << e;

  std::mt19937 g(17);
  std::uniform_real_distribution<double> s(-1, 1);
  std::vector<double> v(L), dP(h), dphi(n1), phi(n1);
  for (double& x : v) x = s(g);
  for (double& x : dP) x = s(g);
  for (double& x : dphi) x = s(g);
  // Recovers each angle from its stored pair, cosine first and sine second, so that it can be
  // stepped like phi in Update. The branch chosen by atan2 does not matter, because dm_csa turns
  // the angle straight back into a pair.
  for (int a = 0; a < n1; ++a) phi[a] = std::atan2(ang[2 * a + 1], ang[2 * a]);
  constexpr double e = 1e-5;
  // Rows: which parts of the direction move (d, blocks, angles).
  const bool rows[4][3] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
  for (const auto& r : rows) {
    std::vector<double> Jv(L);
    // A null pointer stands for a part of the direction that does not move. The first three rows
    // test the partial derivatives one at a time, the last their sum.
    dm_txbdd1(Jv.data(), r[0] ? v.data() : nullptr, r[1] ? dP.data() : nullptr, r[2] ? dphi.data() : nullptr,
              m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(),
              m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    std::vector<double> Tt[2];
    for (int k = 0; k < 2; ++k) {
      const double t = k ? -e : e;
      std::vector<double> dv = m.d, Pv = P, p = phi, a(2 * n1);
      // The flag sits in the loop condition, so a part that is switched off skips its loop and
      // stays at the base value, matching the null pointer above.
      for (int i = 0; i < L && r[0]; ++i) dv[i] += t * v[i];
      for (int i = 0; i < h && r[1]; ++i) Pv[i] += t * dP[i];
      for (int i = 0; i < n1 && r[2]; ++i) p[i] += t * dphi[i];
      dm_csa(a.data(), p.data(), n1);
      Tt[k] = Tb(dv, Pv, a, m.bond, m.axes, m.xyz);
    }
    for (int i = 0; i < L; ++i)
      EXPECT_TRUE(near(Jv[i], (Tt[0][i] - Tt[1][i]) / (2 * e), 1e-7)) << r[0] << r[1] << r[2] << "," << i;
  }
  // With the blocks and angles following d it is the solved map's product.
  std::vector<double> Jv(L), Jb(L), sP(h), sphi(n1);
  dm_taxdd1(Jv.data(), sP.data(), sphi.data(), v.data(), m.d.data(), P.data(), ang.data(), m.bond.data(),
            m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, 1);
  // Must follow the call above, which fills sP and sphi with the response of the blocks and angles
  // to v. Feeding them in with v applies the chain rule and has to reproduce Jv.
  dm_txbdd1(Jb.data(), v.data(), sP.data(), sphi.data(), m.d.data(), P.data(), ang.data(), m.bond.data(),
            m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  for (int i = 0; i < L; ++i) EXPECT_NEAR(Jb[i], Jv[i], 1e-10 * (1 + std::fabs(Jv[i]))) << i;

  // Bond-value gradient of y . T with the blocks held.
  std::vector<double> q(Lb, 7.0);
  dm_tadd1p(q.data(), m.w.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
            m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  // Moves one bond value at a time and differences the scalar w . T, with d, P and the angles
  // held. That gives one entry of q per pass.
  for (int b = 0; b < Lb; ++b) {
    double f[2];
    for (int k = 0; k < 2; ++k) {
      std::vector<double> bv = m.bond;
      bv[b] += k ? -e : e;
      const std::vector<double> t = Tb(m.d, P, ang, bv, m.axes, m.xyz);
      f[k] = 0;
      for (int i = 0; i < L; ++i) f[k] += m.w[i] * t[i];
    }
    EXPECT_TRUE(near(q[b], (f[0] - f[1]) / (2 * e), 1e-7)) << b;
  }

  // Coordinate forms: given blocks (held) and the solved map (re-solved);
  // d and the bond values held, the axes re-projected onto the moved bonds.
  std::vector<double> Tx(N * L, 7.0), gx(N, 0.0);
  dm_tbdd1x(Tx.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(),
            m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  // Here the angles come before P, while dm_tbdd1x above takes P first. Both are arrays of double,
  // so a swapped pair would still compile.
  dm_tadd1g(gx.data(), m.w.data(), m.d.data(), ang.data(), P.data(), m.target.data(), m.bond.data(), m.axes.data(),
            m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  constexpr double hx = 1e-4;
  for (int c = 0; c < N; ++c) {
    std::vector<double> tb[2];
    double f[2];
    for (int k = 0; k < 2; ++k) {
      // A full copy per displacement keeps m at the reference point. The coordinate moves first,
      // then the axes follow it, and both evaluations below use the moved geometry.
      Map mv = m;
      mv.xyz[c] += k ? -hx : hx;
      dm_x1b1(mv.axes.data(), mv.xyz.data(), m.codes.data(), m.n);
      tb[k] = Tb(m.d, P, ang, m.bond, mv.axes, mv.xyz);
      // The two quantities part here: tb used the reference P and ang, while this solve finds new
      // ones from a fresh copy of the angles. So Tx is tested with the blocks held, and gx
      // including their response.
      std::vector<double> a = ang, Pv;
      const std::vector<double> t = mv.T(m.d, a, Pv);
      f[k] = 0;
      for (int i = 0; i < L; ++i) f[k] += m.w[i] * t[i];
    }
    for (int i = 0; i < L; ++i)
      EXPECT_TRUE(near(Tx[c * L + i], (tb[0][i] - tb[1][i]) / (2 * hx), 1e-6)) << c << "," << i;
    EXPECT_TRUE(near(gx[c], (f[0] - f[1]) / (2 * hx), 1e-5)) << c << ": " << gx[c] << " " << (f[0] - f[1]) / (2 * hx);
  }
  // Translation leaves the map unchanged.
  for (int x = 0; x < 3; ++x) {
    double t = 0;
    for (int a = 0; a < m.n; ++a) t += gx[3 * a + x];
    EXPECT_NEAR(t, 0.0, 1e-10);
  }
  // The coordinate derivatives of the solved map contract to that gradient;
  // zero bond derivatives change nothing; its rows against differences.
  std::vector<double> Ax(N * L), Ax0(N * L), zb(N * Lb, 0.0);
  // Null is passed where the next call gives zb, N rows of Lb zeros. The two results are compared
  // exactly below, so leaving out the bond derivatives must equal bonds that do not move with the
  // coordinates.
  dm_tadd1x(Ax.data(), nullptr, nullptr, m.d.data(), ang.data(), P.data(), m.target.data(), m.bond.data(), nullptr,
            m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  dm_tadd1x(Ax0.data(), nullptr, nullptr, m.d.data(), ang.data(), P.data(), m.target.data(), m.bond.data(), zb.data(),
            m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  for (int c = 0; c < N; ++c) {
    double t = 0;
    for (int i = 0; i < L; ++i) {
      t += m.w[i] * Ax[c * L + i];
      EXPECT_EQ(Ax0[c * L + i], Ax[c * L + i]);
    }
    // Ties the full derivative rows to the gradient form, both analytic, with a bound that grows
    // with the size of the gradient. The differences below then test the rows entry by entry,
    // where cancelling errors in the sum would show.
    EXPECT_NEAR(t, gx[c], 1e-10 * (1 + std::fabs(gx[c]))) << c;
    std::vector<double> tt[2];
    for (int k = 0; k < 2; ++k) {
      Map mv = m;
      mv.xyz[c] += k ? -hx : hx;
      dm_x1b1(mv.axes.data(), mv.xyz.data(), m.codes.data(), m.n);
      std::vector<double> a = ang, Pv;
      tt[k] = mv.T(m.d, a, Pv);
    }
    for (int i = 0; i < L; ++i)
      EXPECT_TRUE(near(Ax[c * L + i], (tt[0][i] - tt[1][i]) / (2 * hx), 1e-5)) << c << "," << i;
  }
}

}  // namespace
}  // namespace qv::pair_update_test
