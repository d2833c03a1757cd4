// The squared pair blocks and the Eoa term of the dd1 state: a one-orbital
// molecule against its closed form, the shared blocks of a four-orbital
// pair at both atoms, the gradients over the pair variables (the angles
// re-solved at every moved state) and over the coordinates (the axes
// re-projected) against central differences, and the block adjoint as the
// transpose of the forward map along random block gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_eodd1.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_odd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dm_fixture.hpp"

namespace qv {
namespace {

// Checks the squared pair blocks, the energy built from them and its first and second derivatives
// against hand-computed values and central differences. State holds a fixed five-atom molecule
// with seeded random pair variables; its energy method solves the atomic stage for the angles and
// the array P, then evaluates energy and gradients from that solution. The tests call it at moved
// pair variables or coordinates, and a moved coordinate needs the axes re-projected by dm_x1b1
// first. Comparisons through near use a mixed tolerance: at tol 1e-6 a reference of 0 allows 1e-6,
// one of 9 allows 1e-5.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

class DmEoa : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// With all codes zero there are no angles or axes, so dm_odd1 gets null for both, and each atom
// has six blocks of one number. The first holds the sum of the atom's pair values, the second the
// sum of their squares, and the other four must stay exactly zero.
TEST_F(DmEoa, OneOrbitalMoleculeMatchesItsClosedForm) {
  const std::vector<int32_t> codes = {0, 0, 0};
  const std::vector<double> xyz = {0, 0, 0, 1.4, 0, 0, 0.3, 1.2, 0}, d = {0.3, -0.2, 0.5};
  std::vector<double> O(18, 0.0), G(18, 0.0), E(4, 0.0);
  dm_odd1(O.data(), d.data(), nullptr, nullptr, xyz.data(), codes.data(), 3);
  // Atom 0 pairs with 1 (0.3) and 2 (-0.2), atom 1 with 0 and 2 (0.5), atom 2 with 0 and 1.
  const double sums[3][2] = {{0.1, 0.13}, {0.8, 0.34}, {0.3, 0.29}};
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(O[6 * a], sums[a][0], 1e-15);
    EXPECT_NEAR(O[6 * a + 1], sums[a][1], 1e-15);
    for (int k = 2; k < 6; ++k) EXPECT_EQ(O[6 * a + k], 0);
  }
  const std::vector<double> coef = {0.7, -0.4, 0.2, 0.5, -0.3, 0.9};
  dm_eoa(E.data(), G.data(), O.data(), coef.data(), codes.data(), 3);
  double e0 = 0;
  // (x + y)^2 - (x^2 + y^2) = 2 x y leaves the cross term. Atom 0: 0.1^2 - 0.13 = -0.12 = 2 * 0.3
  // * -0.2, which adds 0.7 * -0.12 - 0.2 * 0.0144 = -0.08688; with 0.0825 from atom 1 and 0.078
  // from atom 2 the energy is 0.07362.
  for (int a = 0; a < 3; ++a) {
    const double s = sums[a][0] * sums[a][0] - sums[a][1];  // 2 x y of the two pair values
    e0 += coef[2 * a] * s + 0.5 * coef[2 * a + 1] * s * s;
  }
  EXPECT_NEAR(E[0], e0, 1e-15);
  EXPECT_EQ(E[1], 0);
  EXPECT_EQ(E[2], 0);
  EXPECT_EQ(E[3], 0);
}

// Atoms 0, 2 and 3 have four orbitals and ten packed entries per block, atoms 1 and 4 have one.
// The ten atom pairs carry one amplitude each and the three pairs among 0, 2 and 3 three more
// numbers, so d has 10 + 9 = 19 entries.
struct State {
  std::vector<int32_t> codes = {1, 0, 1, 1, 0};
  std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  int n = 5;
  DmDd1Sizes z;
  std::vector<double> d, dd, axes, tau = {4.0, 1.0, 4.3, 3.8, 0.9}, W, coef;
  State() {
    // The sizes come first because axes, dd and W are built from them. One generator feeds d, dd
    // and coef in that order, so an added draw changes all later values. The range of u stays
    // positive for the square root in add_random_pairs.
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    std::mt19937 g(41);
    std::uniform_real_distribution<double> u(0.1, 0.5), s(-1, 1);
    test::add_random_pairs(d, codes, n, g, u);
    for (int k = 0; k < z.L; ++k) dd.push_back(s(g));
    W = {1.0, 1.0, 1.2, 0.9, 1.0};
    for (int a = 0; a < z.n1; ++a) W.insert(W.end(), {0.3, -0.5, std::sqrt(0.75)});
    for (int a = 0; a < n; ++a)
      for (int k = 0; k < (codes[a] ? 8 : 2); ++k) coef.push_back(s(g));
  }
  // Eoa at d and positions x, the angles solved there.
  double energy(const std::vector<double>& dv, const std::vector<double>& x, const std::vector<double>& ax,
                std::vector<double>* gd = nullptr, std::vector<double>* g = nullptr) const {
    // Each call restarts the angles from -0.5, so the result depends on the arguments and not on
    // an earlier solve. ax must already belong to x. A difference of two calls includes the
    // response of the angles, so gd and g have to include it as well to agree.
    std::vector<double> ang(2 * z.n1), P(z.h), E(4), gv(z.L, 0.0);
    dm_c0a(ang.data(), z.n1, -0.5);
    dm_atdd1(ang.data(), P.data(), dv.data(), tau.data(), ax.data(), x.data(), W.data(), codes.data(), n);
    dm_eodd1(E.data(), gv.data(), dv.data(), ang.data(), P.data(), ax.data(), x.data(), W.data(), coef.data(),
             codes.data(), n);
    if (gd) *gd = gv;
    if (g) {
      g->assign(3 * n, 0.0);
      dm_eodd1g(g->data(), dv.data(), ang.data(), P.data(), ax.data(), x.data(), W.data(), coef.data(), codes.data(),
                n);
    }
    return E[0] + E[1] + E[2] + E[3];
  }
};

TEST_F(DmEoa, SharedBlocksAtBothAtomsAndTheAdjointIsTheTranspose) {
  const State m;
  std::vector<double> ang(2 * m.z.n1), phi(m.z.n1);
  for (int k = 0; k < m.z.n1; ++k) phi[k] = 1.3 + 0.4 * k;
  dm_csa(ang.data(), phi.data(), m.z.n1);
  const int64_t h6 = 6 * int64_t{m.z.h};
  std::vector<double> O(h6, 0.0);
  dm_odd1(O.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  // Atoms 0, 2, 3 have four orbitals and pair with each other: B2..B5 of
  // atom 0 hold its two shared blocks; of the one-orbital atoms none.
  double b2 = 0;
  for (int k = 20; k < 60; ++k) b2 += std::fabs(O[k]);
  EXPECT_GT(b2, 1e-3);
  // G . O is quadratic in d along a ray at fixed angles: its derivative at
  // t = 0 along dd equals the adjoint product.
  std::mt19937 g(9);
  std::uniform_real_distribution<double> s(-1, 1);
  std::vector<double> G(h6);
  for (double& v : G) v = s(g);
  // Weights for the packed lower triangle of a symmetric 4 by 4 block: entries 0, 2, 5 and 9 are
  // the diagonal and count once, the six others stand for two matrix elements and count twice.
  const std::vector<double> f = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  auto contract = [&](double t) {
    std::vector<double> dv = m.d, Ov(h6, 0.0);
    for (int k = 0; k < m.z.L; ++k) dv[k] += t * m.dd[k];
    dm_odd1(Ov.data(), dv.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
    double c = 0;
    int64_t o = 0;
    // The offset grows by 60 for a four-orbital atom and by 6 for a one-orbital one: the atoms
    // start at 0, 60, 66, 126 and 186, and the last ends at 192 = h6.
    for (int a = 0; a < m.n; ++a) {
      const int sz = m.codes[a] ? 10 : 1;
      for (int k = 0; k < 6 * sz; ++k) c += (sz == 10 ? f[k % 10] : 1) * G[o + k] * Ov[o + k];
      o += 6 * sz;
    }
    return c;
  };
  std::vector<double> gd(m.z.L, 0.0), gphi(m.z.n1, 0.0);
  dm_ody1(gd.data(), gphi.data(), G.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  double dir = 0;
  for (int k = 0; k < m.z.L; ++k) dir += gd[k] * m.dd[k];
  constexpr double h = 1e-4;
  // A central difference is exact for a quadratic, since the t^2 terms cancel, so only rounding
  // separates the two sides here.
  EXPECT_TRUE(near(dir, (contract(h) - contract(-h)) / (2 * h), 1e-6));
}

TEST_F(DmEoa, GradientsMatchDifferencesOfTheResolvedState) {
  const State m;
  std::vector<double> gd, g;
  const double E0 = m.energy(m.d, m.xyz, m.axes, &gd, &g);
  EXPECT_GT(std::fabs(E0), 1e-4);
  constexpr double h = 1e-4;
  std::vector<double> dp = m.d, dm = m.d;
  double dir = 0;
  for (int k = 0; k < m.z.L; ++k) {
    dp[k] += h * m.dd[k];
    dm[k] -= h * m.dd[k];
    dir += gd[k] * m.dd[k];
  }
  EXPECT_TRUE(near(dir, (m.energy(dp, m.xyz, m.axes) - m.energy(dm, m.xyz, m.axes)) / (2 * h), 1e-6));
  // Moving all atoms together leaves the energy unchanged, so the gradient summed over the atoms
  // has to vanish for x, y and z separately; c % 3 picks the direction.
  double sum[3] = {0, 0, 0};
  for (int c = 0; c < 3 * m.n; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes;
    xp[c] += h;
    xm[c] -= h;
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), m.n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), m.n);
    EXPECT_TRUE(near(g[c], (m.energy(m.d, xp, ap) - m.energy(m.d, xm, am)) / (2 * h), 1e-6)) << c;
    sum[c % 3] += g[c];
  }
  for (double v : sum) EXPECT_NEAR(v, 0, 1e-10);
}

// Three second derivatives are tested at one solved state: Z is the change of the pair gradient
// along dd, X its change with each coordinate as N rows of L, and H the coordinate Hessian as a
// packed lower triangle of 15 * 16 / 2 = 120 entries.
TEST_F(DmEoa, SecondOrderFormsAgainstDifferences) {
  const State m;
  const int N = 3 * m.n, L = m.z.L;
  std::vector<double> ang(2 * m.z.n1), P(m.z.h);
  dm_c0a(ang.data(), m.z.n1, -0.5);
  dm_atdd1(ang.data(), P.data(), m.d.data(), m.tau.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.codes.data(),
           m.n);
  std::vector<double> Z(L, 0.0), X(N * L, 0.0), H(N * (N + 1) / 2, 0.0);
  dm_eoxdd1(Z.data(), m.dd.data(), m.d.data(), ang.data(), P.data(), m.axes.data(), m.xyz.data(), m.W.data(),
            m.coef.data(), m.codes.data(), m.n, 1);
  dm_eodd1x(X.data(), m.d.data(), ang.data(), P.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.coef.data(),
            m.codes.data(), m.n);
  dm_eodd1h(H.data(), m.d.data(), ang.data(), P.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.coef.data(),
            m.codes.data(), m.n);
  constexpr double h = 1e-4;
  {
    std::vector<double> dp = m.d, dm = m.d, gp, gm;
    for (int k = 0; k < L; ++k) {
      dp[k] += h * m.dd[k];
      dm[k] -= h * m.dd[k];
    }
    m.energy(dp, m.xyz, m.axes, &gp);
    m.energy(dm, m.xyz, m.axes, &gm);
    for (int k = 0; k < L; ++k) EXPECT_TRUE(near(Z[k], (gp[k] - gm[k]) / (2 * h), 1e-6)) << "Z " << k << ": " << Z[k];
  }
  for (int c = 0; c < N; ++c) {
    std::vector<double> xp = m.xyz, xm = m.xyz, ap = m.axes, am = m.axes, gp, gm;
    xp[c] += h;
    xm[c] -= h;
    dm_x1b1(ap.data(), xp.data(), m.codes.data(), m.n);
    dm_x1b1(am.data(), xm.data(), m.codes.data(), m.n);
    m.energy(m.d, xp, ap, &gp);
    m.energy(m.d, xm, am, &gm);
    for (int k = 0; k < L; ++k)
      EXPECT_TRUE(near(X[c * L + k], (gp[k] - gm[k]) / (2 * h), 1e-6)) << c << " X " << k << ": " << X[c * L + k];
  }
  // The second difference divides by 4 h2^2 = 4e-6, which magnifies errors of the energy 250000
  // times; the step of 1e-4 used above would magnify them 25 million times.
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) {
      double e[4];
      // The bits of t choose the signs: e[0] is (+,+), e[1] (-,+), e[2] (+,-) and e[3] (-,-). For
      // p = q the middle two return to the start, and the formula becomes (E(2 h2) - 2 E(0) + E(-2
      // h2)) / (4 h2^2).
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = m.xyz, ax = m.axes;
        x[p] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        dm_x1b1(ax.data(), x.data(), m.codes.data(), m.n);
        e[t] = m.energy(m.d, x, ax);
      }
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[p * (p + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << p << "," << q << ": " << hv << " fd " << fd;
    }
  EXPECT_GT(hmax, 1e-3);
}

// The check routines print small differences in every "max=" line and
// every difference in parentheses.
TEST_F(DmEoa, CheckRoutinesPrintSmallDifferences) {
  const State m;
  std::vector<double> ang(2 * m.z.n1), P(m.z.h);
  dm_c0a(ang.data(), m.z.n1, -0.5);
  dm_atdd1(ang.data(), P.data(), m.d.data(), m.tau.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.codes.data(),
           m.n);
  // mx takes the number after max=, exponent included; df takes the bracketed difference from text
  // such as "= 0.1234 ( 0.0001)", with both numbers in fixed notation.
  const std::regex mx("max=([-0-9.e+]+)"), df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)");
  auto check = [&](const std::string& out, double tmax, double tdiff, int nmax) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), mx); it != std::sregex_iterator(); ++it, ++k)
      EXPECT_LT(std::stod((*it)[1].str()), tmax) << (*it)[0].str();
    EXPECT_EQ(k, nmax);
    for (auto it = std::sregex_iterator(out.begin(), out.end(), df); it != std::sregex_iterator(); ++it)
      EXPECT_LT(std::fabs(std::stod((*it)[1].str())), tdiff) << (*it)[0].str();
  };
  const int N = 3 * m.n, L = m.z.L;
  testing::internal::CaptureStdout();
  dm_eodd1_test(m.d.data(), ang.data(), P.data(), m.tau.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.coef.data(),
                m.codes.data(), m.n);
  // The capture ends before check runs, so failure messages reach the real output and the next
  // capture can start; googletest allows one stdout capture at a time.
  check(testing::internal::GetCapturedStdout(), 1e-6, 1e-7, L);
  testing::internal::CaptureStdout();
  dm_eodd1h_test(m.d.data(), ang.data(), P.data(), m.tau.data(), m.axes.data(), m.xyz.data(), m.W.data(), m.coef.data(),
                 m.codes.data(), m.n);
  check(testing::internal::GetCapturedStdout(), 1e-5, 1e-5, N + 2);
  testing::internal::CaptureStdout();
  dm_odd1x_test(m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.coef.data(), m.codes.data(), m.n);
  check(testing::internal::GetCapturedStdout(), 1e-6, 1e-6, 2 * N);
}

// The check routines of the squared pair blocks. The columns of dm_odd1h
// against differences of dm_odd1g at re-projected axes are not a check of
// the Hessian of the construction (the re-projection from a moved axis is
// not the one from the unmoved axis to second order), so only its gradient,
// diagonal and adjoint lines are held to small values here.
TEST_F(DmEoa, SquaredBlockCheckRoutinesPrintSmallDifferences) {
  const State m;
  std::vector<double> ang(2 * m.z.n1), phi(m.z.n1), G(6 * m.z.h);
  for (int k = 0; k < m.z.n1; ++k) phi[k] = 1.3 + 0.4 * k;
  dm_csa(ang.data(), phi.data(), m.z.n1);
  std::mt19937 g(13);
  std::uniform_real_distribution<double> s(-1, 1);
  for (double& v : G) v = s(g);
  // mx1 needs a line end right after its number and mx2 a comma, so a max= entry is counted by one
  // of the two, not by both.
  const std::regex mx1("max=([-0-9.e+]+)\n"), mx2("max=([-0-9.e+]+),([-0-9.e+]+)"),
      df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)");
  auto count = [](const std::string& out, const std::regex& r, double tol, int groups) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), r); it != std::sregex_iterator(); ++it, ++k)
      for (int q = 1; q <= groups; ++q) EXPECT_LT(std::fabs(std::stod((*it)[q].str())), tol) << (*it)[0].str();
    return k;
  };
  // S is 19 + 3 = 22, the pair variables and angles together, and N is 15. These fix the counts
  // expected below: 22 entries of each kind, then 15 with 30 differences, then 2 with 120.
  const int N = 3 * m.n, S = m.z.L + m.z.n1;
  testing::internal::CaptureStdout();
  dm_odyx1_test(G.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  const std::string a = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(a, mx1, 1e-6, 1), S);
  EXPECT_EQ(count(a, mx2, 1e-6, 2), S);
  testing::internal::CaptureStdout();
  dm_odd1g_test(G.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  const std::string b = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(b, mx2, 1e-6, 2), N);
  // The diagonal by second differences of step 2^-16 carries 1e-5 of rounding.
  EXPECT_EQ(count(b, df, 1e-4, 1), 2 * N);
  testing::internal::CaptureStdout();
  dm_odd1h_test(G.data(), m.d.data(), ang.data(), m.axes.data(), m.xyz.data(), m.codes.data(), m.n);
  const std::string c = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(c, mx1, 1e-5, 1), 2);
  EXPECT_EQ(count(c, df, 1e-5, 1), N * (N + 1) / 2);
}

}  // namespace
}  // namespace qv
