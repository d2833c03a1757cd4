// One-centre density blocks of the dd1 state: the derived blocks summed pair
// by pair against the pair sums weighted by the angles, every form against
// central differences (the axes re-projected at displaced positions) or as
// the transpose of the forward form, and the blocks of the solved state
// against the atomic blocks of the per-atom solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_dtdd1.hpp"
#include "models/dm/dd1/dm_efdd1.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dm_fixture.hpp"

namespace qv {
namespace {

// Checks analytic first and second derivatives of block and energy routines on one fixed five-atom
// molecule. Each test builds its own Molecule, which holds the state, a random direction and
// random block weights, and then compares a derivative routine with central differences of the
// routine one order lower. Transposed routines are mostly tied to their forward forms through
// block_dot, the inner product on packed blocks. Later tests re-solve the angles at each displaced
// state, so their differences also contain the response of the angles. Displaced coordinates need
// the axes moved with them, starting from a copy of the unmoved axes.
constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
// With central differences the truncation error scales as the step squared, about 1e-10 here, and
// double rounding contributes about 1e-16 / 1e-5 = 1e-11. Both stay well below the 1e-8 used for
// most first differences.
constexpr double kH = 1e-5;

// The tolerance is absolute for small b and relative for large b: with tol 1e-8 the allowed gap is
// 1e-8 at b = 0 and 1.01e-6 at b = 100. The reference belongs in b, since only b scales the bound.
// A NaN on either side makes the comparison false, so the check fails.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

class DmDensityBlocks : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test body, so the arena call comes before any Molecule is
  // constructed.
  void SetUp() override { test::dm_arena(); }
};

// The state and everything needed to differentiate it: d and phi are the variables, dd and dphi a
// direction in them, and G the weights contracted with the blocks. The tests hold it const and
// displace copies, so every difference starts from the same point.
struct Molecule {
  std::vector<int32_t> codes = {1, 0, 1, 1, 0};
  std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  int n = 5;
  DmDd1Sizes z;
  std::vector<double> d, phi, ang, axes, G, dd, dphi;
  Molecule() {
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    // The axes are built from the positions alone here. The tests later use dm_x1b1, which starts
    // from existing axes, so that displaced axes stay continuous with these.
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    // The fixed seed makes runs repeatable with a given standard library. The pair values, G, dd
    // and dphi all draw from this one generator in turn, so adding or reordering a draw changes
    // every value after it.
    std::mt19937 g(29);
    std::uniform_real_distribution<double> u(0.1, 0.5), s(-1, 1);
    test::add_random_pairs(d, codes, n, g, u);
    for (int m = 0; m < z.n1; ++m) phi.push_back(1.7 + 0.3 * m);
    ang.resize(2 * z.n1);
    dm_csa(ang.data(), phi.data(), z.n1);
    for (int k = 0; k < z.h; ++k) G.push_back(s(g));
    for (int k = 0; k < z.L; ++k) dd.push_back(s(g));
    for (int m = 0; m < z.n1; ++m) dphi.push_back(s(g));
  }
  // C at the state moved by t along (dd, dphi) and at positions x with axes ax.
  std::vector<double> C(double t, const std::vector<double>& x, const std::vector<double>& ax) const {
    // The move is applied to phi and the cosine and sine are recomputed from it. Moving the two
    // stored numbers directly would leave the unit circle, and the difference would no longer be
    // the derivative along dphi.
    std::vector<double> dv = d, a(2 * z.n1), p = phi, out(z.h);
    for (int k = 0; k < z.L; ++k) dv[k] += t * dd[k];
    for (int m = 0; m < z.n1; ++m) p[m] += t * dphi[m];
    dm_csa(a.data(), p.data(), z.n1);
    dm_fdd1(out.data(), dv.data(), a.data(), ax.data(), x.data(), codes.data(), n);
    return out;
  }
  // The two adjoint outputs (pair part, then angles) there.
  std::vector<double> adjoint(double t, const std::vector<double>& x, const std::vector<double>& ax) const {
    std::vector<double> dv = d, a(2 * z.n1), p = phi, out(z.L + z.n1, 0.0);
    for (int k = 0; k < z.L; ++k) dv[k] += t * dd[k];
    for (int m = 0; m < z.n1; ++m) p[m] += t * dphi[m];
    dm_csa(a.data(), p.data(), z.n1);
    // Both parts share one vector: entries 0 to L-1 belong to the pair values and entry L+a to
    // angle a. The callers rely on this layout when they index the result or compare it in a
    // single loop.
    dm_fdy1(out.data(), out.data() + z.L, G.data(), dv.data(), a.data(), ax.data(), x.data(), codes.data(), n);
    return out;
  }
};

// Inner product of two sets of packed blocks, ten numbers for an atom with a nonzero code and one
// otherwise. The ten are the lower triangle of a symmetric 4 x 4 matrix by rows, with diagonals at
// 0, 2, 5 and 9. kF counts each off-diagonal entry twice, so the sum equals that over the full
// matrices: two blocks of ones give 16. Without these weights the transpose identities below would
// not hold.
double block_dot(const double* a, const double* b, const std::vector<int32_t>& codes) {
  double s = 0;
  // The offset must advance before k does, because the step depends on the atom just handled. For
  // the codes 1, 0, 1, 1, 0 the blocks start at 0, 10, 11, 21 and 31, 32 numbers in all.
  for (size_t k = 0, o = 0; k < codes.size(); o += codes[k] ? 10 : 1, ++k)
    if (codes[k])
      for (int e = 0; e < 10; ++e) s += kF[e] * a[o + e] * b[o + e];
    else
      s += a[o] * b[o];
  return s;
}

TEST_F(DmDensityBlocks, DerivedBlocksAndTheirStateForms) {
  const Molecule m;
  const std::vector<double> C = m.C(0, m.xyz, m.axes);
  std::vector<double> S(2 * m.z.h, 0.0), ref(m.z.h);
  // Second route to the same blocks: dm_cadd1 forms sums without seeing the angles, two numbers
  // per block entry, and dm_ddc1 then combines them with the angles. Agreement to 1e-14 ties it to
  // the direct dm_fdd1.
  dm_cadd1(S.data(), m.d.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_ddc1(ref.data(), S.data(), m.ang.data(), m.codes.data(), m.n);
  for (int k = 0; k < m.z.h; ++k) EXPECT_NEAR(C[k], ref[k], 1e-14) << k;
  std::vector<double> dC(m.z.h);
  dm_fdx1(dC.data(), m.dd.data(), m.dphi.data(), m.d.data(), m.ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(),
          m.n);
  const std::vector<double> Cp = m.C(kH, m.xyz, m.axes), Cm = m.C(-kH, m.xyz, m.axes);
  for (int k = 0; k < m.z.h; ++k) EXPECT_TRUE(near(dC[k], (Cp[k] - Cm[k]) / (2 * kH), 1e-8)) << k;
  const std::vector<double> g = m.adjoint(0, m.xyz, m.axes);
  // Transpose identity: the adjoint of G dotted with the direction must equal G dotted with the
  // forward derivative dC. The pair and angle side is a plain sum, while the block side carries
  // the kF weights.
  double lhs = 0;
  for (int k = 0; k < m.z.L; ++k) lhs += g[k] * m.dd[k];
  for (int a = 0; a < m.z.n1; ++a) lhs += g[m.z.L + a] * m.dphi[a];
  EXPECT_NEAR(lhs, block_dot(m.G.data(), dC.data(), m.codes), 1e-12);
  std::vector<double> o(m.z.L + m.z.n1, 0.0);
  // The derivative of the adjoint along (dd, dphi) at fixed G. It is stored in the layout of
  // adjoint(), so one loop checks the pair and the angle parts.
  dm_fdyx1(o.data(), o.data() + m.z.L, m.G.data(), m.dd.data(), m.dphi.data(), m.d.data(), m.ang.data(), m.axes.data(),
           m.xyz.data(), m.codes.data(), m.n);
  const std::vector<double> gp = m.adjoint(kH, m.xyz, m.axes), gm = m.adjoint(-kH, m.xyz, m.axes);
  for (size_t k = 0; k < o.size(); ++k) EXPECT_TRUE(near(o[k], (gp[k] - gm[k]) / (2 * kH), 1e-8)) << k;
}

TEST_F(DmDensityBlocks, CoordinateForms) {
  const Molecule m;
  const int N = 3 * m.n, h = m.z.h, L = m.z.L, n1 = m.z.n1;
  // The derivative arrays hold one row per coordinate, so entry k of coordinate c sits at c * h +
  // k. H is a packed lower triangle: with N = 15 it has 120 entries, and the element (4, 2) is at
  // 4 * 5 / 2 + 2 = 12.
  std::vector<double> Cx(N * h), gdx(N * L, 0.0), gax(N * n1, 0.0), g(N, 0.0), H(N * (N + 1) / 2, 0.0);
  dm_fdd1x(Cx.data(), m.d.data(), m.ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_fdy1x(gdx.data(), gax.data(), m.G.data(), m.d.data(), m.ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(),
           m.n);
  dm_fdd1g(g.data(), m.G.data(), m.d.data(), m.ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_fdd1h(H.data(), m.G.data(), m.d.data(), m.ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  for (int c = 0; c < N; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes;
    xp[c] += kH;
    xm[c] -= kH;
    // dm_x1b1 updates the axes in place from the ones it is given, hence the fresh copies for each
    // coordinate. Chaining the displacements would make the axes depend on the loop order.
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), m.n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), m.n);
    const std::vector<double> Cp = m.C(0, xp, ap), Cm = m.C(0, xm, am);
    for (int k = 0; k < h; ++k) EXPECT_TRUE(near(Cx[c * h + k], (Cp[k] - Cm[k]) / (2 * kH), 1e-8)) << c << "," << k;
    const std::vector<double> gp = m.adjoint(0, xp, ap), gm = m.adjoint(0, xm, am);
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(gdx[c * L + k], (gp[k] - gm[k]) / (2 * kH), 1e-8)) << c << "," << k;
    for (int a = 0; a < n1; ++a) EXPECT_TRUE(near(gax[c * n1 + a], (gp[L + a] - gm[L + a]) / (2 * kH), 1e-8));
    // The gradient must be G contracted with row c of the block derivatives, which checks it
    // without another finite difference.
    EXPECT_NEAR(g[c], block_dot(m.G.data(), Cx.data() + c * h, m.codes), 1e-12);
    // The second derivative with the axes re-projected from the fixed ones.
    std::vector<double> Gp(N, 0.0), Gm(N, 0.0);
    // Unlike the calls to C and adjoint above, these pass the unmoved m.axes together with the
    // moved positions. Handing over ap or am would change the starting axes between the two sides
    // of the difference.
    dm_fdd1g(Gp.data(), m.G.data(), m.d.data(), m.ang.data(), m.axes.data(), xp.data(), m.codes.data(), m.n);
    dm_fdd1g(Gm.data(), m.G.data(), m.d.data(), m.ang.data(), m.axes.data(), xm.data(), m.codes.data(), m.n);
    for (int l = 0; l <= c; ++l) EXPECT_TRUE(near(H[c * (c + 1) / 2 + l], (Gp[l] - Gm[l]) / (2 * kH), 1e-7));
  }
}

TEST_F(DmDensityBlocks, BlocksOfTheSolvedState) {
  const Molecule m;
  const std::vector<double> tau = {4.0, 1.0, 4.3, 3.8, 0.9};
  std::vector<double> W = {1.0, 1.0, 1.2, 0.9, 1.0};
  // W starts with one number per atom, followed by three for each angle. The last two of a triple
  // lie on the unit circle, 0.25 + 0.75 = 1, and the same -0.5 is given to dm_c0a as the starting
  // value.
  for (int a = 0; a < m.z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  std::vector<double> S(2 * m.z.h, 0.0), P(m.z.h), ang(2 * m.z.n1), C(m.z.h), Q(m.z.h);
  dm_cadd1(S.data(), m.d.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  // The order matters: dm_c0a fills the starting angles, dm_add1 solves from them and leaves the
  // result in ang, and dm_fdd1 then builds C from those solved angles. Q, obtained from C and the
  // targets, can match P only at this solution.
  dm_c0a(ang.data(), m.z.n1, -0.5);
  dm_add1(ang.data(), P.data(), S.data(), tau.data(), W.data(), m.codes.data(), 0x1p-48, m.n, 32);
  dm_fdd1(C.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_ddd1(Q.data(), C.data(), tau.data(), m.codes.data(), m.n);
  for (int k = 0; k < m.z.h; ++k) EXPECT_NEAR(Q[k], P[k], 1e-10) << k;
  // The forward form over C and the targets, and its transpose.
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> dC(m.z.h), dtau(m.n), gQ(m.z.h);
  for (double& v : dC) v = u(g);
  for (double& v : dtau) v = u(g);
  for (double& v : gQ) v = u(g);
  std::vector<double> dQ(m.z.h, 0.0), Qp(m.z.h), Qm(m.z.h), Cp = C, Cm = C, tp = tau, tm = tau;
  dm_dxdd1(dQ.data(), dC.data(), dtau.data(), Q.data(), C.data(), m.codes.data(), m.n, 1);
  // C and the targets move together, so the difference of Q is the total derivative along (dC,
  // dtau), which is what dQ holds.
  for (int k = 0; k < m.z.h; ++k) {
    Cp[k] += kH * dC[k];
    Cm[k] -= kH * dC[k];
  }
  for (int a = 0; a < m.n; ++a) {
    tp[a] += kH * dtau[a];
    tm[a] -= kH * dtau[a];
  }
  dm_ddd1(Qp.data(), Cp.data(), tp.data(), m.codes.data(), m.n);
  dm_ddd1(Qm.data(), Cm.data(), tm.data(), m.codes.data(), m.n);
  for (int k = 0; k < m.z.h; ++k) EXPECT_TRUE(near(dQ[k], (Qp[k] - Qm[k]) / (2 * kH), 1e-6)) << k;
  std::vector<double> gC(m.z.h, 0.0), gt(m.n, 0.0);
  // The transpose returns one part over the blocks and one over the targets. The first is paired
  // with dC through block_dot, the second with dtau by a plain sum over atoms.
  dm_dydd1(gC.data(), gt.data(), gQ.data(), Q.data(), C.data(), m.codes.data(), m.n);
  double lhs = block_dot(gC.data(), dC.data(), m.codes);
  for (int a = 0; a < m.n; ++a) lhs += gt[a] * dtau[a];
  EXPECT_NEAR(lhs, block_dot(gQ.data(), dQ.data(), m.codes), 1e-10);
}

TEST_F(DmDensityBlocks, DerivativeOfTheAdjointOfTheBlocks) {
  const Molecule m;
  const std::vector<double> tau = {4.0, 1.0, 4.3, 3.8, 0.9};
  std::vector<double> W = {1.0, 1.0, 1.2, 0.9, 1.0};
  for (int a = 0; a < m.z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  std::vector<double> S(2 * m.z.h, 0.0), P(m.z.h), ang(2 * m.z.n1), C(m.z.h), Q(m.z.h);
  dm_cadd1(S.data(), m.d.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_c0a(ang.data(), m.z.n1, -0.5);
  dm_add1(ang.data(), P.data(), S.data(), tau.data(), W.data(), m.codes.data(), 0x1p-48, m.n, 32);
  dm_fdd1(C.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  dm_ddd1(Q.data(), C.data(), tau.data(), m.codes.data(), m.n);
  const int h = m.z.h, n = m.n, k = 2;
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> dC(k * h), dtau(k * n), gQ(h);
  for (double& v : dC) v = u(g);
  for (double& v : dtau) v = u(g);
  for (double& v : gQ) v = u(g);
  // The second pass gives null for both target arrays. The direction then lies in C alone, and ot
  // must still hold its initial zeros, which the last check of the loop expects.
  for (const bool targets : {true, false}) {
    std::vector<double> oC(k * h, 0.0), ot(k * n, 0.0);
    dm_dyxdd1(oC.data(), targets ? ot.data() : nullptr, dC.data(), targets ? dtau.data() : nullptr, gQ.data(), Q.data(),
              C.data(), m.codes.data(), n, k);
    for (int v = 0; v < k; ++v) {
      // Central differences of the adjoint at C and tau moved along direction v.
      std::vector<double> gp(h, 0.0), gm(h, 0.0), tp(n, 0.0), tm(n, 0.0), Cp = C, Cm = C, up = tau, um = tau;
      std::vector<double> Qp(h), Qm(h);
      for (int e = 0; e < h; ++e) {
        Cp[e] += kH * dC[v * h + e];
        Cm[e] -= kH * dC[v * h + e];
      }
      if (targets)
        for (int a = 0; a < n; ++a) {
          up[a] += kH * dtau[v * n + a];
          um[a] -= kH * dtau[v * n + a];
        }
      // Q has to be recomputed at each displaced state. dm_dydd1 takes Q and C but not the
      // targets, so a move of tau reaches the adjoint only through Q; reusing the unmoved Q would
      // drop that part.
      dm_ddd1(Qp.data(), Cp.data(), up.data(), m.codes.data(), n);
      dm_ddd1(Qm.data(), Cm.data(), um.data(), m.codes.data(), n);
      dm_dydd1(gp.data(), tp.data(), gQ.data(), Qp.data(), Cp.data(), m.codes.data(), n);
      dm_dydd1(gm.data(), tm.data(), gQ.data(), Qm.data(), Cm.data(), m.codes.data(), n);
      for (int e = 0; e < h; ++e)
        EXPECT_TRUE(near(oC[v * h + e], (gp[e] - gm[e]) / (2 * kH), 1e-6)) << targets << " " << v << "," << e;
      for (int a = 0; a < n; ++a)
        EXPECT_TRUE(near(ot[v * n + a], targets ? (tp[a] - tm[a]) / (2 * kH) : 0.0, 1e-6)) << v << "," << a;
    }
  }
}

TEST_F(DmDensityBlocks, SolvedStateWithTheAnglesFollowing) {
  const Molecule m;
  const std::vector<double> tau = {4.0, 1.0, 4.3, 3.8, 0.9};
  std::vector<double> W = {1.0, 1.0, 1.2, 0.9, 1.0};
  for (int a = 0; a < m.z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  const int h = m.z.h, N = 3 * m.n;
  // Q of the state at d and positions x, the angles solved there.
  const auto solved = [&](const std::vector<double>& d, const std::vector<double>& x, const std::vector<double>& ax,
                          std::vector<double>* P = nullptr, std::vector<double>* A = nullptr) {
    // Every call solves again from the same starting angles, so a result depends only on d, x and
    // ax and not on earlier calls. The optional outputs give the derivative routines the P and
    // angles belonging to the unmoved state.
    std::vector<double> ang(2 * m.z.n1), Pv(h), Q(h);
    dm_c0a(ang.data(), m.z.n1, -0.5);
    dm_atdd1(ang.data(), Pv.data(), d.data(), tau.data(), ax.data(), x.data(), W.data(), m.codes.data(), m.n);
    dm_dtdd1(Q.data(), d.data(), ang.data(), tau.data(), ax.data(), x.data(), m.codes.data(), m.n);
    if (P) *P = Pv;
    if (A) *A = ang;
    return Q;
  };
  std::vector<double> P, ang;
  const std::vector<double> Q = solved(m.d, m.xyz, m.axes, &P, &ang);
  std::vector<double> dQ(h);
  dm_dtxdd1(dQ.data(), m.dd.data(), nullptr, m.d.data(), Q.data(), P.data(), ang.data(), m.axes.data(), m.xyz.data(),
            W.data(), m.codes.data(), m.n, 1);
  // A larger step than kH: noise left in the re-solved angles is divided by 2e-4 rather than 2e-5,
  // at the price of a truncation error near 1e-8, still far below the 1e-5 allowed.
  constexpr double h4 = 1e-4;
  std::vector<double> dp = m.d, dm = m.d;
  for (int k = 0; k < m.z.L; ++k) {
    dp[k] += h4 * m.dd[k];
    dm[k] -= h4 * m.dd[k];
  }
  const std::vector<double> Qp = solved(dp, m.xyz, m.axes), Qm = solved(dm, m.xyz, m.axes);
  for (int k = 0; k < h; ++k) EXPECT_TRUE(near(dQ[k], (Qp[k] - Qm[k]) / (2 * h4), 1e-5)) << k;
  std::vector<double> gd(m.z.L, 0.0);
  // Transpose of the derivative above, with the angle response included on both sides. Only the d
  // part is requested, so the identity sums over the pair values alone.
  dm_dtydd1(gd.data(), nullptr, m.G.data(), m.d.data(), Q.data(), P.data(), ang.data(), m.axes.data(), m.xyz.data(),
            W.data(), m.codes.data(), m.n);
  double lhs = 0;
  for (int k = 0; k < m.z.L; ++k) lhs += gd[k] * m.dd[k];
  EXPECT_NEAR(lhs, block_dot(m.G.data(), dQ.data(), m.codes), 1e-10);
  std::vector<double> Qx(N * h), g(N, 0.0);
  dm_dtdd1x(Qx.data(), m.d.data(), Q.data(), P.data(), ang.data(), m.axes.data(), m.xyz.data(), W.data(),
            m.codes.data(), m.n);
  dm_dtdd1g(g.data(), m.G.data(), m.d.data(), Q.data(), P.data(), ang.data(), m.axes.data(), m.xyz.data(), W.data(),
            m.codes.data(), m.n);
  for (int c = 0; c < N; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes;
    xp[c] += h4;
    xm[c] -= h4;
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), m.n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), m.n);
    // The axes follow the atoms and the angles are solved again, while d stays fixed. Row c of Qx
    // must therefore include the response of the angles to the coordinate.
    const std::vector<double> Qxp = solved(m.d, xp, ap), Qxm = solved(m.d, xm, am);
    for (int k = 0; k < h; ++k) EXPECT_TRUE(near(Qx[c * h + k], (Qxp[k] - Qxm[k]) / (2 * h4), 1e-5)) << c << k;
    EXPECT_NEAR(g[c], block_dot(m.G.data(), Qx.data() + c * h, m.codes), 1e-10);
  }
}

TEST_F(DmDensityBlocks, OneCentreEnergiesAndTheirGradients) {
  const Molecule m;
  const std::vector<double> tau = {4.0, 1.0, 4.3, 3.8, 0.9}, wh = {0.7, -0.4, 0.5};
  const std::vector<double> wd = {0.3, -0.2, 0.5, 0.1, 0.4, -0.3, 0.2, 0.25, 0.6, -0.1};
  std::vector<double> W = {1.0, 1.0, 1.2, 0.9, 1.0};
  for (int a = 0; a < m.z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  // Eha + Eda of the state at d and positions x, the angles solved there.
  const auto energy = [&](const std::vector<double>& d, const std::vector<double>& x, const std::vector<double>& ax,
                          std::vector<double>* grad = nullptr, std::vector<double>* g = nullptr) {
    std::vector<double> ang(2 * m.z.n1), P(m.z.h), E(2), gd(m.z.L, 0.0);
    dm_c0a(ang.data(), m.z.n1, -0.5);
    dm_atdd1(ang.data(), P.data(), d.data(), tau.data(), ax.data(), x.data(), W.data(), m.codes.data(), m.n);
    // The null in third place skips the gradient over the targets, which the next test requests
    // through the same argument. Entry by entry, E receives the two energies that are summed on
    // return.
    dm_efdd1(E.data(), gd.data(), nullptr, d.data(), ang.data(), P.data(), tau.data(), ax.data(), x.data(), W.data(),
             wh.data(), wd.data(), m.codes.data(), m.n);
    if (grad) *grad = gd;
    if (g) {
      g->assign(3 * m.n, 0.0);
      dm_efdd1g(g->data(), d.data(), ang.data(), P.data(), tau.data(), ax.data(), x.data(), W.data(), wh.data(),
                wd.data(), m.codes.data(), m.n);
    }
    return E[0] + E[1];
  };
  std::vector<double> gd, g;
  const double E0 = energy(m.d, m.xyz, m.axes, &gd, &g);
  // Guards against a vacuous test: if the energies vanished identically, the gradient comparisons
  // below would only match zero with zero.
  EXPECT_NE(E0, 0.0);
  constexpr double h = 1e-4;
  double dir = 0;
  std::vector<double> dp = m.d, dm = m.d;
  for (int k = 0; k < m.z.L; ++k) {
    dp[k] += h * m.dd[k];
    dm[k] -= h * m.dd[k];
    // All components of gd are tested at once, as one directional derivative along dd. The
    // coordinate gradient below is instead checked component by component.
    dir += gd[k] * m.dd[k];
  }
  EXPECT_TRUE(near(dir, (energy(dp, m.xyz, m.axes) - energy(dm, m.xyz, m.axes)) / (2 * h), 1e-5));
  for (int c = 0; c < 3 * m.n; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes;
    xp[c] += h;
    xm[c] -= h;
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), m.n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), m.n);
    EXPECT_TRUE(near(g[c], (energy(m.d, xp, ap) - energy(m.d, xm, am)) / (2 * h), 1e-5)) << c;
  }
}

// The derivatives of the gradients over d and the targets along directions
// of both and along the coordinates, against central differences of those
// gradients with the angles re-solved at the moved state (the per-atom
// solve keeps its own targets).
TEST_F(DmDensityBlocks, OneCentreEnergyGradientsAlongDirections) {
  const Molecule m;
  const std::vector<double> tau = {4.0, 1.0, 4.3, 3.8, 0.9}, wh = {0.7, -0.4, 0.5};
  const std::vector<double> wd = {0.3, -0.2, 0.5, 0.1, 0.4, -0.3, 0.2, 0.25, 0.6, -0.1};
  std::vector<double> W = {1.0, 1.0, 1.2, 0.9, 1.0};
  for (int a = 0; a < m.z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  const int L = m.z.L, n = m.n, k = 3;
  const auto grads = [&](const std::vector<double>& d, const std::vector<double>& F, std::vector<double>& gd,
                         std::vector<double>& gF, std::vector<double>* ang = nullptr, std::vector<double>* P = nullptr,
                         const std::vector<double>* x = nullptr, const std::vector<double>* ax = nullptr) {
    const std::vector<double>& r = x ? *x : m.xyz;
    const std::vector<double>& axv = ax ? *ax : m.axes;
    std::vector<double> a(2 * m.z.n1), p(m.z.h), E(2);
    dm_c0a(a.data(), m.z.n1, -0.5);
    // The angles are solved with tau even when F differs from it; F enters only the energy call
    // below. Passing F here would add an angle response to the targets, and the differences would
    // no longer match the derivatives tested.
    dm_atdd1(a.data(), p.data(), d.data(), tau.data(), axv.data(), r.data(), W.data(), m.codes.data(), n);
    gd.assign(L, 0.0);
    gF.assign(n, 0.0);
    dm_efdd1(E.data(), gd.data(), gF.data(), d.data(), a.data(), p.data(), F.data(), axv.data(), r.data(), W.data(),
             wh.data(), wd.data(), m.codes.data(), n);
    if (ang) *ang = a;
    if (P) *P = p;
  };
  std::vector<double> gd, gF, ang, P;
  grads(m.d, tau, gd, gF, &ang, &P);
  std::mt19937 g(31);
  std::uniform_real_distribution<double> s(-1, 1);
  std::vector<double> V(k * L), FV(k * n);
  for (double& x : V) x = s(g);
  for (double& x : FV) x = s(g);
  // Rows: directions in d and the targets (FV given), in d alone (FV null).
  for (const bool withF : {true, false}) {
    std::vector<double> Y(k * L, 0.0), yF(k * n, 0.0);
    dm_efxdd1(Y.data(), yF.data(), V.data(), withF ? FV.data() : nullptr, m.d.data(), ang.data(), P.data(),
              tau.data(), m.axes.data(), m.xyz.data(), W.data(), wh.data(), wd.data(), m.codes.data(), n, k);
    constexpr double e = 1e-4;
    for (int c = 0; c < k; ++c) {
      std::vector<double> dp = m.d, dm = m.d, Fp = tau, Fm = tau, gdp, gdm, gFp, gFm;
      for (int i = 0; i < L; ++i) {
        dp[i] += e * V[c * L + i];
        dm[i] -= e * V[c * L + i];
      }
      // Without FV the targets stay at tau on both sides. yF is still compared then, because the
      // gradient over the targets also changes when only d moves.
      for (int i = 0; i < n && withF; ++i) {
        Fp[i] += e * FV[c * n + i];
        Fm[i] -= e * FV[c * n + i];
      }
      grads(dp, Fp, gdp, gFp);
      grads(dm, Fm, gdm, gFm);
      for (int i = 0; i < L; ++i)
        EXPECT_TRUE(near(Y[c * L + i], (gdp[i] - gdm[i]) / (2 * e), 1e-5)) << withF << c << "," << i;
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(near(yF[c * n + i], (gFp[i] - gFm[i]) / (2 * e), 1e-5)) << withF << c << "," << i;
    }
    // The product with the second derivative is symmetric in d.
    if (!withF) {
      // Rows 0 and 1 of Y are the second derivative applied to the directions 0 and 1, so V1 . Y0
      // must equal V0 . Y1. This holds for the pass without FV only, since otherwise Y also
      // contains the mixed part from the targets.
      double lhs = 0, rhs = 0;
      for (int i = 0; i < L; ++i) {
        lhs += V[L + i] * Y[i];
        rhs += V[i] * Y[L + i];
      }
      EXPECT_NEAR(lhs, rhs, 1e-9 * (1 + std::fabs(lhs)));
    }
  }
  // The coordinate derivatives of both gradients at fixed d, the axes
  // re-projected onto the moved bonds.
  const int N = 3 * n;
  std::vector<double> Yx(N * L, 0.0), yFx(N * n, 0.0);
  dm_efdd1x(Yx.data(), yFx.data(), m.d.data(), ang.data(), P.data(), tau.data(), m.axes.data(), m.xyz.data(), W.data(),
            wh.data(), wd.data(), m.codes.data(), n);
  constexpr double hx = 1e-4;
  for (int c = 0; c < N; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes, gdp, gdm, gFp, gFm;
    xp[c] += hx;
    xm[c] -= hx;
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), n);
    // The two nulls leave ang and P of the unmoved state untouched, and the last arguments replace
    // the stored positions and axes.
    grads(m.d, tau, gdp, gFp, nullptr, nullptr, &xp, &ap);
    grads(m.d, tau, gdm, gFm, nullptr, nullptr, &xm, &am);
    for (int i = 0; i < L; ++i) EXPECT_TRUE(near(Yx[c * L + i], (gdp[i] - gdm[i]) / (2 * hx), 1e-5)) << c << "," << i;
    for (int i = 0; i < n; ++i) EXPECT_TRUE(near(yFx[c * n + i], (gFp[i] - gFm[i]) / (2 * hx), 1e-5)) << c << "," << i;
  }
  // The coordinate Hessian against second differences of the energy, the
  // axes re-projected from the unmoved ones onto the moved bonds.
  const auto energy = [&](const std::vector<double>& x) {
    // The axes are copied from m.axes in every call, so all four corners of a second difference
    // are projected from the same start.
    std::vector<double> a(2 * m.z.n1), p(m.z.h), E(2), gd(L, 0.0), ax = m.axes;
    dm_x1b1(ax.data(), x.data(), m.codes.data(), n);
    dm_c0a(a.data(), m.z.n1, -0.5);
    dm_atdd1(a.data(), p.data(), m.d.data(), tau.data(), ax.data(), x.data(), W.data(), m.codes.data(), n);
    dm_efdd1(E.data(), gd.data(), nullptr, m.d.data(), a.data(), p.data(), tau.data(), ax.data(), x.data(), W.data(),
             wh.data(), wd.data(), m.codes.data(), n);
    return E[0] + E[1];
  };
  std::vector<double> H(N * (N + 1) / 2, 0.0);
  dm_efdd1h(H.data(), m.d.data(), ang.data(), P.data(), tau.data(), m.axes.data(), m.xyz.data(), W.data(), wh.data(),
            wd.data(), m.codes.data(), n);
  // The second difference divides by 4 * h2 * h2 = 4e-6, so an energy error of 1e-15 grows to
  // about 2.5e-10. With kH the divisor would be 4e-10 and the same error would reach 2.5e-6.
  constexpr double h2 = 1e-3;
  for (int c = 0; c < N; ++c)
    for (int q = 0; q <= c; ++q) {
      double f[4];
      // Bit 0 of t flips the step in c and bit 1 the step in q, giving the corners ++, -+, +- and
      // -- with signs +, -, -, +. For c == q the steps add up to 2 * h2, 0, 0 and -2 * h2, so the
      // same formula yields the ordinary second difference on the diagonal.
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = m.xyz;
        x[c] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        f[t] = energy(x);
      }
      const double fd = (f[0] - f[1] - f[2] + f[3]) / (4 * h2 * h2);
      EXPECT_TRUE(near(H[c * (c + 1) / 2 + q], fd, 1e-5)) << c << "," << q << ": " << H[c * (c + 1) / 2 + q] << " fd " << fd;
    }
}

}  // namespace
}  // namespace qv
