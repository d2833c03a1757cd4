// Multipoles of the dd1 state: the one-centre moments of a block and their
// transpose, the pair part and its adjoint as transposes of each other, the
// octupole of a bond along z against its closed form, and the coordinate
// gradient of a potential-weighted contraction against central differences
// with the axes re-projected (the whole chain is also checked through the
// energy gradient of the dd1 variant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_cmdd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_cmb1.hpp"

namespace qv {
namespace {

// The tolerance is absolute while b is small and relative once it is large: with tol 1e-6, b =
// 0.01 allows about 1.01e-6 and b = 100 about 1.01e-4. The scale comes from b alone, so the
// reference value goes second. A NaN in either argument makes the comparison false and so fails
// the test.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

TEST(DmMultipolesDd1, BlockMomentsAndTheirTranspose) {
  // A multiple of the unit block has no moments; B_zz alone the m = 0 quadrupole.
  double I[10] = {2, 0, 2, 0, 0, 2, 0, 0, 0, 2}, dip[3], quad[5];
  // The ten numbers are the lower triangle of a symmetric 4x4 block, row by row, so the diagonal
  // sits at 0, 2, 5 and 9 and the 2s there make twice the unit block.
  dm_qmd11(dip, quad, I);
  for (double v : dip) EXPECT_EQ(v, 0);
  // The quadrupole vanishes only by cancellation between diagonal entries, hence a rounding
  // tolerance where the dipole is compared exactly.
  for (double v : quad) EXPECT_NEAR(v, 0, 1e-15);
  const double Bz[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  dm_qmd11(dip, quad, Bz);
  EXPECT_NEAR(quad[0], 2 / std::sqrt(5.0), 1e-15);
  // Sum over the 16 positions of G B equals dp . dip + qp . quad.
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  double B[10], dp[3], qp[5], G[10];
  for (double& v : B) v = u(g);
  for (double& v : dp) v = u(g);
  for (double& v : qp) v = u(g);
  dm_qmd11(dip, quad, B);
  dm_umd11(G, dp, qp);
  // Positions 0, 2, 5 and 9 are diagonal and count once, the other six stand for two entries each:
  // 4 + 2 * 6 = 16. With plain unit weights the left side would miss half of the off-diagonal
  // part.
  const double w[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  double lhs = 0, rhs = 0;
  for (int k = 0; k < 10; ++k) lhs += w[k] * G[k] * B[k];
  for (int k = 0; k < 3; ++k) rhs += dp[k] * dip[k];
  for (int k = 0; k < 5; ++k) rhs += qp[k] * quad[k];
  // Random B, dp and qp make the identity sensitive to each coefficient of dm_umd11; a pair of
  // routines that disagree in one entry would fail here even if both look plausible alone.
  EXPECT_NEAR(lhs, rhs, 1e-14);
}

TEST(DmMultipolesDd1, OctupoleOfABondAlongZ) {
  // T = u u^T along z: q2 = (2/sqrt5, 0, ...), q3 = (c1 2/sqrt5, 0, ...).
  const double v[3] = {1, 0, 0};
  // The components are ordered with z first, so v = {1, 0, 0} is the unit vector along z.
  double C[35], q2[5] = {2 / std::sqrt(5.0), 0, 0, 0, 0}, q3[7] = {};
  dm_c321(C, v);
  // C is a 7 by 5 matrix stored by columns: m runs over the octupole components and r over the
  // quadrupole ones. Only q2[0] is nonzero, so q3 is the first column times 0.8944, and its first
  // entry is 0.8783 * 0.8944 = 0.7856.
  for (int m = 0; m < 7; ++m)
    for (int r = 0; r < 5; ++r) q3[m] += C[7 * r + m] * q2[r];
  EXPECT_NEAR(q3[0], std::sqrt(27.0 / 35.0) * 2 / std::sqrt(5.0), 1e-13);
  for (int m = 1; m < 7; ++m) EXPECT_EQ(q3[m], 0);
  // dm_c132 is the transpose of dm_c321 in its vector.
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  double W[35], x[3], gv[3];
  for (double& e : W) e = u(g);
  for (double& e : x) e = u(g);
  dm_c321(C, x);
  // dm_c132 gets only the weights W and no vector, which works because C is linear in x: the sum
  // of W times C(x) is then gv . x with one gv for all x.
  dm_c132(gv, W);
  double lhs = 0;
  for (int k = 0; k < 35; ++k) lhs += W[k] * C[k];
  EXPECT_NEAR(lhs, gv[0] * x[0] + gv[1] * x[1] + gv[2] * x[2], 1e-13);
}

// A fixed five-atom case with random pair values d and random potentials U on the multipoles. Q is
// linear in d, so U . Q serves as a scalar energy whose derivatives the tests compare. The seed is
// fixed, so each construction gives the same numbers.
struct PairCase {
  std::vector<int32_t> Z = {6, 8, 1, 6, 1};
  std::vector<double> xyz = {0.02, -0.03, 0.01, 2.66, 0.11, -0.05, -0.7, 1.9, 0.1, -1.2, -2.1, 1.3, 3.3, -1.6, 0.2};
  int n = 5;
  std::vector<int32_t> el, codes, orders;
  DmDd1Sizes z;
  std::vector<double> d, U, axes;
  explicit PairCase(const DmData* b) {
    el.resize(n);
    codes.resize(n);
    orders.resize(n);
    for (int a = 0; a < n; ++a) {
      // el holds the index of the element in the parameter block, not the atomic number; the block
      // and the multipole routines are addressed through it.
      el[a] = dm_iq(b, Z[a]);
      codes[a] = b->n[el[a]].lorb;
      // Orders 3 on the second carbon so that the octupole enters.
      orders[a] = a == 3 ? 3 : b->n[el[a]].lmul;
    }
    // The sizes depend on the codes, so the loop above has to be complete before this call, and
    // the axes and d are sized from its result.
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    // These are the reference axes. The tests pass copies of them to dm_x1b1 when atoms are
    // displaced, rather than building new axes with dm_x0b1.
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    std::mt19937 g(17);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < z.L; ++k) d.push_back(u(g));
    int nm = 0;
    // An atom of order l carries the components of orders 1 to l, (l + 1)^2 - 1 in number with the
    // charge left out: 3 for order 1, 8 for order 2 and 15 for order 3. U and Q share this
    // packing.
    for (int a = 0; a < n; ++a) nm += (orders[a] + 1) * (orders[a] + 1) - 1;
    for (int k = 0; k < nm; ++k) U.push_back(u(g));
  }
  // Returns U . Q at coordinates x. The axes ax must already belong to x, since nothing here
  // re-projects them.
  double contraction(const DmData* b, const std::vector<double>& x, const std::vector<double>& ax) const {
    std::vector<double> Q(U.size(), 0.0);
    dm_cmb1(Q.data(), d.data(), ax.data(), x.data(), codes.data(), orders.data(), el.data(), b, n);
    double s = 0;
    for (size_t k = 0; k < Q.size(); ++k) s += U[k] * Q[k];
    return s;
  }
};

class DmPairMultipoles : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use b_ without
  // testing it again.
  void SetUp() override {
    test::dm_arena();
    b_ = test::dm_fixture_block();
    ASSERT_NE(b_, nullptr);
  }
  DmData* b_ = nullptr;
};

TEST_F(DmPairMultipoles, AdjointIsTheTransposeAndGradientMatchesDifferences) {
  // Order-3 weights of the carbon pair (the set has none), so that the
  // octupole and its coupling enter.
  double* w = dm_qb(b_, dm_iq(b_, 6), dm_iq(b_, 6));
  // The weights are set before any evaluation, so that the multipoles, the adjoint and the
  // gradient all use the same ones. Atoms 0 and 3 are the carbon pair they act on, and PairCase
  // gives atom 3 order 3.
  w[2] = 0.03;
  w[5] = -0.02;
  w[7] = 0.05;
  const PairCase c(b_);
  std::vector<double> gd(c.z.L, 0.0);
  dm_cmyb1(gd.data(), c.U.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  double gP = 0;
  // With Q = A d, the adjoint gives gd = A^T U, so gd . d has to reproduce U . Q up to rounding;
  // no difference step is involved.
  for (int k = 0; k < c.z.L; ++k) gP += gd[k] * c.d[k];
  const double E0 = c.contraction(b_, c.xyz, c.axes);
  EXPECT_NEAR(gP, E0, 1e-12 * (1 + std::fabs(E0)));
  // A contraction near zero would let the comparison above pass without showing anything.
  ASSERT_GT(std::fabs(E0), 1e-3);

  std::vector<double> G(3 * c.n, 0.0);
  dm_cmb1g(G.data(), c.U.data(), c.d.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(),
           b_, c.n);
  // The step is 2^-12, about 2.4e-4. The error of a central difference goes as h^2, about 6e-8,
  // which is why the gradient is compared at 1e-7 and not near rounding.
  constexpr double h = 0x1p-12;
  double sum[3] = {0, 0, 0};
  for (int k = 0; k < 3 * c.n; ++k) {
    std::vector<double> x = c.xyz, ax = c.axes;
    x[k] += h;
    dm_x1b1(ax.data(), x.data(), c.codes.data(), c.n);
    const double Ep = c.contraction(b_, x, ax);
    // x already holds the forward step, so taking off 2h leaves the coordinate at its start minus
    // h.
    x[k] -= 2 * h;
    // The axes go back to the reference before the second projection; otherwise the backward point
    // would be projected from the forward axes and the two sides would not share a start.
    ax = c.axes;
    dm_x1b1(ax.data(), x.data(), c.codes.data(), c.n);
    const double Em = c.contraction(b_, x, ax);
    EXPECT_NEAR(G[k], (Ep - Em) / (2 * h), 1e-7 * (1 + std::fabs(G[k]))) << "coordinate " << k;
    sum[k % 3] += G[k];
  }
  // A common translation changes nothing.
  for (double s : sum) EXPECT_NEAR(s, 0, 1e-12);
}

TEST_F(DmPairMultipoles, CoordinateFormsAgainstDifferences) {
  double* w = dm_qb(b_, dm_iq(b_, 6), dm_iq(b_, 6));
  w[2] = 0.03;
  w[5] = -0.02;
  w[7] = 0.05;
  const PairCase c(b_);
  const int N = 3 * c.n, L = c.z.L, M = static_cast<int>(c.U.size());
  // X and Y have one row per coordinate, of length M for the multipoles and L for the adjoint. H
  // is the lower triangle of the second derivatives of U . Q, N (N + 1) / 2 = 120 values for N =
  // 15.
  std::vector<double> X(N * M, 0.0), Y(N * L, 0.0), H(N * (N + 1) / 2, 0.0);
  dm_cmb1x(X.data(), c.d.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  dm_cmyb1x(Y.data(), c.U.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  dm_cmb1h(H.data(), c.U.data(), c.d.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(),
           b_, c.n);
  constexpr double h = 1e-4;
  // Evaluates the multipoles and the adjoint at displaced coordinates, starting from the reference
  // axes each time so that the results do not depend on the order of the calls.
  auto at = [&](const std::vector<double>& x, std::vector<double>& Q, std::vector<double>& gd) {
    std::vector<double> ax = c.axes;
    dm_x1b1(ax.data(), x.data(), c.codes.data(), c.n);
    Q.assign(M, 0.0);
    gd.assign(L, 0.0);
    dm_cmb1(Q.data(), c.d.data(), ax.data(), x.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
    dm_cmyb1(gd.data(), c.U.data(), ax.data(), x.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  };
  for (int q = 0; q < N; ++q) {
    std::vector<double> xp = c.xyz, xm = c.xyz, Qp, Qm, gp, gm;
    xp[q] += h;
    xm[q] -= h;
    at(xp, Qp, gp);
    at(xm, Qm, gm);
    for (int k = 0; k < M; ++k) EXPECT_TRUE(near(X[q * M + k], (Qp[k] - Qm[k]) / (2 * h), 1e-6)) << q << " X " << k;
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(Y[q * L + k], (gp[k] - gm[k]) / (2 * h), 1e-6)) << q << " Y " << k;
  }
  // The second difference divides by 4 h2^2 = 4e-6, which magnifies rounding; with the step 1e-4
  // used above the divisor would be a hundred times smaller.
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) {
      double e[4];
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = c.xyz, ax = c.axes;
        // Bit 0 of t gives the sign for p and bit 1 the sign for q, so e holds the points ++, -+,
        // +- and --. For p = q the two steps add up or cancel, and the formula becomes (f(x + 2h)
        // - 2 f(x) + f(x - 2h)) / (4h^2), so the diagonal needs no case of its own.
        x[p] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        dm_x1b1(ax.data(), x.data(), c.codes.data(), c.n);
        e[t] = c.contraction(b_, x, ax);
      }
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[p * (p + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << p << "," << q << ": " << hv << " fd " << fd;
    }
  // Guards against a Hessian that is zero throughout, for which the comparisons would say little.
  EXPECT_GT(hmax, 1e-3);
}

TEST_F(DmPairMultipoles, CheckRoutinePrintsSmallDifferences) {
  double* w = dm_qb(b_, dm_iq(b_, 6), dm_iq(b_, 6));
  w[2] = 0.03;
  w[5] = -0.02;
  w[7] = 0.05;
  const PairCase c(b_);
  testing::internal::CaptureStdout();
  dm_cmb1h_test(c.U.data(), c.d.data(), c.axes.data(), c.xyz.data(), c.codes.data(), c.orders.data(), c.el.data(), b_,
                c.n);
  const std::string out = testing::internal::GetCapturedStdout();
  // The pattern takes digits, signs, points and exponents only, so a printed nan or inf finds no
  // match and shows up as a wrong count below.
  const std::regex mx("max=([-0-9.e+]+)");
  int lines = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), mx); it != std::sregex_iterator(); ++it, ++lines)
    EXPECT_LT(std::stod((*it)[1].str()), 1e-5) << (*it)[0].str();
  // Without the count, a routine that printed nothing would pass, because the loop would have no
  // values to test.
  EXPECT_EQ(lines, 3);
}

// The one-centre multipoles of a solved state: C, O, H, C, H with positive
// pair values, the atomic stage solved to its own targets, the density
// blocks to the charges F.
struct OneCentre {
  std::vector<int32_t> Z = {6, 8, 1, 6, 1};
  std::vector<double> xyz = {0.02, -0.03, 0.01, 2.36, 0.11, -0.05, -0.7, 1.9, 0.1, -1.2, -2.1, 1.3, 3.1, -1.6, 0.2};
  int n = 5;
  std::vector<int32_t> el, codes, orders;
  DmDd1Sizes z;
  // tau is what the atomic stage is solved to, while F is what the multipole routines receive as
  // charges; they differ, so mixing them up changes the result. V and FV are a direction in d and
  // F, and Vq the potentials on the multipoles.
  std::vector<double> d, V, FV, Vq, axes, tau = {4.0, 6.1, 1.0, 3.9, 0.9}, F = {4.2, 6.3, 0.8, 4.1, 1.1}, W;
  int M = 0;
  explicit OneCentre(const DmData* b) {
    el.resize(n);
    codes.resize(n);
    orders.resize(n);
    for (int a = 0; a < n; ++a) {
      el[a] = dm_iq(b, Z[a]);
      codes[a] = b->n[el[a]].lorb;
      orders[a] = b->n[el[a]].lmul;
      M += (orders[a] + 1) * (orders[a] + 1) - 1;
    }
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    std::mt19937 g(23);
    // The pair values stay between 0.05 and 0.3, so a difference step of 1e-4 along V, whose
    // entries are at most 1 in size, cannot make one negative.
    std::uniform_real_distribution<double> u(0.05, 0.3), s(-1, 1);
    test::add_random_pairs(d, codes, n, g, u);
    for (int k = 0; k < z.L; ++k) V.push_back(s(g));
    for (int k = 0; k < n; ++k) FV.push_back(s(g));
    for (int k = 0; k < M; ++k) Vq.push_back(s(g));
    // W starts with one entry per atom, all 1, followed by a triple for each of the z.n1 sites, n
    // + 3 z.n1 values in total.
    W.assign(n, 1.0);
    for (int m = 0; m < z.n1; ++m) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
  }
  // Solves the atomic stage for the angles a and the densities p at the given pair values and
  // geometry. It begins from the same dm_c0a start on each call, so that neighbouring difference
  // points do not inherit a state from one another.
  void solve(std::vector<double>& a, std::vector<double>& p, const std::vector<double>& dv,
             const std::vector<double>& x, const std::vector<double>& ax) const {
    a.resize(2 * z.n1);
    p.assign(z.h, 0.0);
    dm_c0a(a.data(), z.n1, -0.5);
    dm_atdd1(a.data(), p.data(), dv.data(), tau.data(), ax.data(), x.data(), W.data(), codes.data(), n);
  }
  // Q and the two gradients of Vq . Q at (dv, Fv, x), the stage solved there.
  void at(std::vector<double>* Q, std::vector<double>* gd, std::vector<double>* gF, const DmData* b,
          const std::vector<double>& dv, const std::vector<double>& Fv, const std::vector<double>& x,
          const std::vector<double>& ax) const {
    // The stage is solved anew at each displaced point, so the differences contain the response of
    // a and p, which the analytic forms must then include as well.
    std::vector<double> a, p;
    solve(a, p, dv, x, ax);
    if (Q) {
      Q->assign(M, 0.0);
      dm_cmdd1(Q->data(), dv.data(), a.data(), Fv.data(), ax.data(), x.data(), codes.data(), orders.data(), el.data(),
               b, n);
    }
    // Q and gd may each be null to skip that part, but gF has to be given whenever gd is.
    if (gd) {
      gd->assign(z.L, 0.0);
      gF->assign(n, 0.0);
      dm_cmydd1(gd->data(), gF->data(), Vq.data(), dv.data(), a.data(), p.data(), Fv.data(), ax.data(), x.data(),
                W.data(), codes.data(), orders.data(), el.data(), b, n);
    }
  }
};

TEST_F(DmPairMultipoles, OneCentreFormsAgainstDifferences) {
  const OneCentre c(b_);
  const int N = 3 * c.n, L = c.z.L, M = c.M, n = c.n;
  std::vector<double> ang, P;
  // The solved ang and P at the undisplaced point feed all the analytic forms below.
  c.solve(ang, P, c.d, c.xyz, c.axes);
  constexpr double h = 1e-4;
  // Along (V, FV): the multipoles and both gradients.
  std::vector<double> QX(M, 0.0), Y(L, 0.0), yF(n, 0.0);
  dm_cmxdd1(QX.data(), c.V.data(), c.FV.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.axes.data(),
            c.xyz.data(), c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, n, 1);
  dm_cmyxdd1(Y.data(), yF.data(), c.V.data(), c.FV.data(), c.Vq.data(), c.d.data(), ang.data(), P.data(), c.F.data(),
             c.axes.data(), c.xyz.data(), c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, n, 1);
  {
    std::vector<double> dp = c.d, dm = c.d, Fp = c.F, Fm = c.F, Qp, Qm, gp, gm, fp, fm;
    for (int k = 0; k < L; ++k) {
      // d and F move together, so one pair of points tests the sum of both responses; the
      // coordinates and axes stay fixed.
      dp[k] += h * c.V[k];
      dm[k] -= h * c.V[k];
    }
    for (int k = 0; k < n; ++k) {
      Fp[k] += h * c.FV[k];
      Fm[k] -= h * c.FV[k];
    }
    c.at(&Qp, &gp, &fp, b_, dp, Fp, c.xyz, c.axes);
    c.at(&Qm, &gm, &fm, b_, dm, Fm, c.xyz, c.axes);
    for (int k = 0; k < M; ++k) EXPECT_TRUE(near(QX[k], (Qp[k] - Qm[k]) / (2 * h), 1e-6)) << "QX " << k;
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(Y[k], (gp[k] - gm[k]) / (2 * h), 1e-6)) << "Y " << k;
    for (int k = 0; k < n; ++k) EXPECT_TRUE(near(yF[k], (fp[k] - fm[k]) / (2 * h), 1e-6)) << "yF " << k;
  }
  // Over the coordinates at fixed d and F.
  std::vector<double> Qx(N * M), Yx(N * L, 0.0), yFx(N * n, 0.0), H(N * (N + 1) / 2, 0.0);
  dm_cmdd1x(Qx.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.axes.data(), c.xyz.data(), c.W.data(),
            c.codes.data(), c.orders.data(), c.el.data(), b_, n);
  dm_cmydd1x(Yx.data(), yFx.data(), c.Vq.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.axes.data(),
             c.xyz.data(), c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, n);
  dm_cmdd1h(H.data(), c.Vq.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.axes.data(), c.xyz.data(),
            c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, n);
  // Each coordinate owns one row: M values in Qx, L in Yx and n in yFx, hence the offsets q * M, q
  // * L and q * n.
  for (int q = 0; q < N; ++q) {
    std::vector<double> xp = c.xyz, xm = c.xyz, ap = c.axes, am = c.axes, Qp, Qm, gp, gm, fp, fm;
    xp[q] += h;
    xm[q] -= h;
    dm_x1b1(ap.data(), xp.data(), c.codes.data(), n);
    dm_x1b1(am.data(), xm.data(), c.codes.data(), n);
    c.at(&Qp, &gp, &fp, b_, c.d, c.F, xp, ap);
    c.at(&Qm, &gm, &fm, b_, c.d, c.F, xm, am);
    for (int k = 0; k < M; ++k) EXPECT_TRUE(near(Qx[q * M + k], (Qp[k] - Qm[k]) / (2 * h), 1e-6)) << q << " Qx " << k;
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(Yx[q * L + k], (gp[k] - gm[k]) / (2 * h), 1e-6)) << q << " Yx " << k;
    for (int k = 0; k < n; ++k) EXPECT_TRUE(near(yFx[q * n + k], (fp[k] - fm[k]) / (2 * h), 1e-6)) << q << " yF " << k;
  }
  // The scalar Vq . Q as a function of the coordinates alone, with axes projected and the stage
  // solved again. The null gradients skip the adjoint, which matters over 4 * 120 evaluations.
  auto value = [&](const std::vector<double>& x) {
    std::vector<double> ax = c.axes, Q;
    dm_x1b1(ax.data(), x.data(), c.codes.data(), n);
    c.at(&Q, nullptr, nullptr, b_, c.d, c.F, x, ax);
    double v = 0;
    for (int k = 0; k < M; ++k) v += c.Vq[k] * Q[k];
    return v;
  };
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) {
      double e[4];
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = c.xyz;
        x[p] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        e[t] = value(x);
      }
      // Row p of the packed triangle starts at p (p + 1) / 2, so p = 2, q = 1 reads element 4.
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[p * (p + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << p << "," << q << ": " << hv << " fd " << fd;
    }
  EXPECT_GT(hmax, 1e-3);
}

TEST_F(DmPairMultipoles, OneCentreCheckRoutinesPrintSmallDifferences) {
  const OneCentre c(b_);
  std::vector<double> ang, P;
  c.solve(ang, P, c.d, c.xyz, c.axes);
  // df captures the number in parentheses that follows a printed value, as in "= 0.5 ( 0.0)"; mx
  // captures the number after "max=".
  const std::regex df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)"), mx("max=([-0-9.e+]+)");
  testing::internal::CaptureStdout();
  dm_cmydd1_test(c.Vq.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.tau.data(), c.axes.data(), c.xyz.data(),
                 c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  const std::string a = testing::internal::GetCapturedStdout();
  int k = 0;
  for (auto it = std::sregex_iterator(a.begin(), a.end(), df); it != std::sregex_iterator(); ++it, ++k)
    EXPECT_LT(std::fabs(std::stod((*it)[1].str())), 1e-7) << (*it)[0].str();
  // One match is expected for each of the n charges and the z.L pair values, so a missing line
  // fails too.
  EXPECT_EQ(k, c.n + c.z.L);
  testing::internal::CaptureStdout();
  dm_cmdd1g_test(c.Vq.data(), c.d.data(), ang.data(), P.data(), c.F.data(), c.tau.data(), c.axes.data(), c.xyz.data(),
                 c.W.data(), c.codes.data(), c.orders.data(), c.el.data(), b_, c.n);
  const std::string g = testing::internal::GetCapturedStdout();
  k = 0;
  for (auto it = std::sregex_iterator(g.begin(), g.end(), df); it != std::sregex_iterator(); ++it, ++k)
    EXPECT_LT(std::fabs(std::stod((*it)[1].str())), 1e-7) << (*it)[0].str();
  EXPECT_EQ(k, 3 * c.n);
  // The same captured text is scanned a second time, now for the max entries, so the counter has
  // to start again; one is expected per coordinate, 15 here.
  k = 0;
  for (auto it = std::sregex_iterator(g.begin(), g.end(), mx); it != std::sregex_iterator(); ++it, ++k)
    EXPECT_LT(std::stod((*it)[1].str()), 1e-7) << (*it)[0].str();
  EXPECT_EQ(k, 3 * c.n);
}

}  // namespace
}  // namespace qv
