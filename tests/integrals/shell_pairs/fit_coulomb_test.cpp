// Fit-function transforms and fitted-Coulomb contractions: kDb and kVb are
// adjoint; (rho_c | rho_D) through VkDij, through VijDk and through the
// contracted three-index blocks agree; the far-field cut errs by O(threshold)
// and joins the near value; erfc cuts; the derivative forms against
// differences and translational invariance; the guards of the threshold.
#include "integrals/shell_pairs/fit_coulomb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/fit_transforms.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/point_charges.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "integrals/shell_pairs/three_index.hpp"

namespace qv {
namespace {

constexpr Omega2 kFullCoulomb(0.0);

class FitCoulomb : public CoulombTest {
 protected:
  void SetUp() override {
    CoulombTest::SetUp();
    // Fit kind, exponents increasing along the primitives; s and p share two.
    F = block({staged_shell(0, {0.3, 1.2, 5.0}, {0.5, 0.4, 0.2}), staged_shell(1, {0.5, 2.0}, {0.6, 0.5}),
               staged_shell(2, {0.8}, {1.0}), staged_shell(0, {0.5, 2.0}, {-0.4, 0.9})});
    A = block({staged_shell(0, {4.0, 0.9}, {0.3, 0.8}), staged_shell(1, {1.3, 0.5}, {0.6, 0.5})});
    B = block({staged_shell(0, {2.0, 0.5}, {0.7, 0.4}), staged_shell(2, {0.7}, {1.0})});
    for (int i = 0; i < F->nf; ++i) c.push_back(std::cos(0.8 * i + 0.1));
    for (int i = 0; i < A->nf * B->nf; ++i) D.push_back(std::sin(0.6 * i + 0.5));
  }
  struct Fits {
    PrimitivePair *prim = nullptr, *far = nullptr;
    int32_t n = 0;
  };
  Fits fits(const double* R, const double* coef, int nvec) {
    Fits f;
    kDb(&f.prim, &f.far, &f.n, R, F, coef, nvec);
    return f;
  }
  // Pair list of A and B with density D in K blocks per density (ijDbb,
  // ijDbbx without the value for K = 6, ijDbbxy without it for K = 21).
  ClassList pair_density(const double* RA, const double* RB, int K = 1) {
    ClassList p;
    const int extra = K == 1 ? 0 : K == 6 ? 1 : 2;
    ijbbset(&p.list, &p.n, RA, RB, A, B, 0.0, extra, K, 0, 1);
    if (K == 1) ijDbb(p.list, nullptr, RA, RB, A, B, D.data(), p.n, 1);
    if (K == 6) ijDbbx(p.list, nullptr, RA, RB, A, B, D.data(), p.n, 1, 0);
    if (K == 21) ijDbbxy(p.list, RA, RB, A, B, D.data(), p.n, 1, 0);
    return p;
  }
  // <c, kVb(VkDij(D))>.
  double through_fit_potential(const double* RK, const double* RA, const double* RB, double thr,
                               double omega2 = 0.0) {
    const ClassList p = pair_density(RA, RB);
    const Fits f = fits(RK, nullptr, 1);
    VkDij(f.prim, f.far, p.list, f.n, p.n, 1, Omega2(omega2), Threshold(thr));
    std::vector<double> v(F->nf);
    kVb(f.prim, f.far, F, v.data(), 1);
    double e = 0.0;
    for (int i = 0; i < F->nf; ++i) e += c[i] * v[i];
    arena_free(p.list);
    return e;
  }
  // <D, ijVbb(VijDk(kDb(c)))>.
  double through_pair_potential(const double* RK, const double* RA, const double* RB, double thr) {
    const Fits f = fits(RK, c.data(), 1);
    ClassList p;
    ijbbset(&p.list, &p.n, RA, RB, A, B, 0.0, 0, 1, 0, 1);
    VijDk(p.list, f.prim, f.far, p.n, f.n, 1, kFullCoulomb, Threshold(thr), 0);
    std::vector<double> M(A->nf * B->nf);
    ijVbb(p.list, nullptr, RA, RB, A, B, M.data(), p.n, 1);
    double e = 0.0;
    for (size_t i = 0; i < M.size(); ++i) e += D[i] * M[i];
    return e;
  }
  // The same from the contracted three-index blocks, class by class.
  double through_three_index(const double* RK, const double* RA, const double* RB) {
    double e = 0.0;
    for (int lk = 0; lk <= F->lmax; ++lk)
      for (int la = 0; la <= A->lmax; ++la)
        for (int lb = 0; lb <= B->lmax; ++lb) {
          ClassList fl;
          setdL(&fl.list, &fl.n, F, RK, lk, 1);
          prodL(fl.list, fl.n, F, RK, lk);
          const ClassList p = pairs(A, B, RA, RB, la, lb);
          const int nK = nshell(F, lk), nA = nshell(A, la), nB = nshell(B, lb);
          const int nk = 2 * lk + 1, na = 2 * la + 1, nb = 2 * lb + 1;
          std::vector<double> out(nK * nA * nB * nk * na * nb);
          add_VLLL(out.data(), fl.list, p.list, F, A, B, RA, RB, Threshold(0.0), fl.n, p.n, lk, la, lb);
          for (int b = 0; b < nB; ++b)
            for (int a = 0; a < nA; ++a)
              for (int k = 0; k < nK; ++k)
                for (int mb = 0; mb < nb; ++mb)
                  for (int ma = 0; ma < na; ++ma)
                    for (int mk = 0; mk < nk; ++mk) {
                      const int mu = A->fshell[A->fsl[la] + a] + ma, nu = B->fshell[B->fsl[lb] + b] + mb;
                      const int f = F->fshell[F->fsl[lk] + k] + mk;
                      e += c[f] * D[mu + A->nf * nu] *
                           out[((((b * nA + a) * nK + k) * nb + mb) * na + ma) * nk + mk];
                    }
        }
    return e;
  }
  AtomicBasisBlock *F = nullptr, *A = nullptr, *B = nullptr;
  std::vector<double> c, D;
};

const double kRK[3] = {0.2, -0.4, 0.3}, kRA[3] = {1.1, 0.5, -0.2}, kRB[3] = {-0.6, 0.8, 0.9};

// <c, kVb(pot)> = <kDb(c), pot> over both lists, for random potentials.
TEST_F(FitCoulomb, TransformsAreAdjoint) {
  const Fits d = fits(kRK, c.data(), 1);
  const Fits p = fits(kRK, nullptr, 1);
  double expect = 0.0;
  for (int t = 0; t < p.n; ++t) {
    for (int k = 0; k < h3(p.prim[t].L); ++k) {
      p.prim[t].potential[k] = std::sin(3.1 * t + 0.7 * k);
      expect += d.prim[t].density[k] * p.prim[t].potential[k];
    }
    for (int k = 0; k < h3(p.far[t].L); ++k) {
      p.far[t].potential[k] = std::cos(1.7 * t + 0.3 * k);
      expect += d.far[t].density[k] * p.far[t].potential[k];
    }
  }
  std::vector<double> v(F->nf);
  kVb(p.prim, p.far, F, v.data(), 1);
  double got = 0.0;
  for (int i = 0; i < F->nf; ++i) got += c[i] * v[i];
  EXPECT_NEAR(got, expect, 1e-13 * std::fabs(expect));
  // The lists are only read: a second call gives the same vector.
  std::vector<double> again(F->nf);
  kVb(p.prim, p.far, F, again.data(), 1);
  EXPECT_EQ(again, v);
}

// One s primitive: block C c a^(-3/2), the cumulative record the same; two
// primitives of degrees 2 and 0: cumulative record 0 of degree 2 holds both,
// the second in its first term; no coefficients: zero arrays, zero vectors.
TEST_F(FitCoulomb, OneCentreListContents) {
  AtomicBasisBlock* S = block({staged_shell(0, {0.7}, {1.3})}, true);
  Fits f;
  const double coef = 0.6;
  kDb(&f.prim, &f.far, &f.n, kRK, S, &coef, 1);
  ASSERT_EQ(f.n, 1);
  EXPECT_NEAR(f.prim[0].density[0], 1.3 * 0.6 / std::pow(0.7, 1.5), 1e-15);
  EXPECT_EQ(f.far[0].density[0], f.prim[0].density[0]);
  EXPECT_EQ(f.prim[0].prefactor, 1.0);
  EXPECT_EQ(f.prim[0].density_max, 1.0);
  AtomicBasisBlock* T = block({staged_shell(2, {0.4}, {1.0}), staged_shell(0, {0.9}, {1.0})}, true);
  const double cv[6] = {0.7, 0.1, 0.2, 0.3, 0.4, 0.5};  // the s value, then five d values (shells by l)
  kDb(&f.prim, &f.far, &f.n, kRK, T, cv, 1);
  ASSERT_EQ(f.n, 2);
  EXPECT_EQ(f.prim[0].L, 2);
  EXPECT_EQ(f.prim[1].L, 0);
  EXPECT_EQ(f.far[0].L, 2);
  EXPECT_EQ(f.far[1].L, 0);
  EXPECT_EQ(f.far[0].density[0], f.prim[0].density[0] + f.prim[1].density[0]);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(f.far[0].density[k], f.prim[0].density[k]);
  EXPECT_EQ(f.far[1].density[0], f.prim[1].density[0]);
  EXPECT_NEAR(f.prim[1].density[0], 0.7 / std::pow(0.9, 1.5), 1e-15);
  const Fits z = fits(kRK, nullptr, 2);
  for (const double* x = z.prim[0].density; x != z.far[z.n].density; ++x) ASSERT_EQ(*x, 0.0);
  std::vector<double> v(2 * F->nf, 1.0);
  kVb(z.prim, z.far, F, v.data(), 2);
  for (double x : v) EXPECT_EQ(x, 0.0);
}

// With threshold 0: <c, VkDij(D)> = <D, VijDk(c)> = the three-index sum;
// with a threshold the far-field cut errs by O(threshold), and a negative
// threshold is exact.
TEST_F(FitCoulomb, FittedCoulombEnergiesAgree) {
  const double ref = through_three_index(kRK, kRA, kRB);
  EXPECT_NEAR(through_fit_potential(kRK, kRA, kRB, 0.0), ref, 1e-12 * std::fabs(ref));
  EXPECT_NEAR(through_pair_potential(kRK, kRA, kRB, 0.0), ref, 1e-12 * std::fabs(ref));
  EXPECT_EQ(through_fit_potential(kRK, kRA, kRB, -1.0), through_fit_potential(kRK, kRA, kRB, 0.0));
  // Apart: the far field is used for the compact fit primitives.
  const double RK[3] = {5.2, -3.4, 4.3};
  const double exact = through_fit_potential(RK, kRA, kRB, 0.0);
  EXPECT_NEAR(through_three_index(RK, kRA, kRB), exact, 1e-12 * std::fabs(exact));
  for (double thr : {1e-6, 1e-10}) {
    const double cut = through_fit_potential(RK, kRA, kRB, thr);
    EXPECT_NE(cut, exact) << thr;
    EXPECT_NEAR(cut, exact, 10 * thr * std::fabs(exact)) << thr;
    EXPECT_NEAR(through_pair_potential(RK, kRA, kRB, thr), cut, 1e-12 * std::fabs(exact)) << thr;
  }
}

// s records on both sides: the far value K sqrt(pi/(4 R^2)) D0 and the near
// value K sqrt(alpha) F_0(alpha R^2) D0 meet where the cut falls; erfc near
// and beyond its cut.
TEST_F(FitCoulomb, FarFieldJoinsNearField) {
  AtomicBasisBlock* S = block({staged_shell(0, {0.7}, {1.0})}, true);
  AtomicBasisBlock* P = block({staged_shell(0, {1.5}, {1.0})}, true);
  const double RA[3] = {0.0, 0.0, 0.0}, RK[3] = {0.0, 0.0, 7.0};
  ClassList p;
  ijbbset(&p.list, &p.n, RA, RA, P, P, 0.0, 0, 1, 0, 0);
  p.list[0].density[0] = 0.8;
  const double pe = p.list[0].p, K = p.list[0].prefactor, w = 0.7, alpha = pe * w / (pe + w), R2 = 49.0;
  auto potential = [&](double thr, double omega2, bool far_record) {
    Fits f;
    kDb(&f.prim, &f.far, &f.n, RK, S, nullptr, 1);
    VkDij(f.prim, f.far, p.list, f.n, p.n, 1, Omega2(omega2), Threshold(thr));
    return far_record ? f.far[0].potential[0] : f.prim[0].potential[0];
  };
  const double x = alpha * R2;
  const double near = potential(std::exp(-(x + 0.5)), 0.0, false);
  const double far = potential(std::exp(-(x - 0.5)), 0.0, true);
  EXPECT_NEAR(near, K * std::sqrt(alpha) * ref::boys(0, x)[0] * 0.8, 1e-15);
  EXPECT_NEAR(far, K * std::sqrt(M_PI / (4 * R2)) * 0.8, 1e-15);
  EXPECT_NEAR(near, far, 1e-12 * far);
  // erfc: K (sqrt(a) F0(a R^2) - sqrt(a') F0(a' R^2)) D0 when near, nothing beyond.
  const double w2 = 0.3, ap = alpha * w2 / (alpha + w2);
  const double sr = potential(0.0, w2, false);
  EXPECT_NEAR(sr, K * (std::sqrt(alpha) * ref::boys(0, x)[0] - std::sqrt(ap) * ref::boys(0, ap * R2)[0]) * 0.8,
              1e-15);
  EXPECT_EQ(potential(std::exp(-(ap * R2 - 0.5)), w2, false), 0.0);
  EXPECT_EQ(potential(std::exp(-(ap * R2 - 0.5)), w2, true), 0.0);
  // A threshold of 1 or more puts every R > 0 pair into the far field but
  // keeps a pair at the fit atom near and finite.
  const Fits at = fits(RA, nullptr, 1);
  VkDij(at.prim, at.far, p.list, at.n, p.n, 1, kFullCoulomb, Threshold(2.0));
  for (int t = 0; t < at.n; ++t) EXPECT_TRUE(std::isfinite(at.prim[t].potential[0]));
  EXPECT_NE(at.prim[0].potential[0], 0.0);
}

// VkDijx: the pair atoms' blocks against differences of VkDij in A and B,
// the fit atom's block minus their sum, and the blocks shared when the fit
// atom is one of the pair's.
TEST_F(FitCoulomb, FitPotentialDerivatives) {
  const ClassList p = pair_density(kRA, kRB, 6);
  const int stride = 9, nf = F->nf;
  const Fits f = fits(kRK, nullptr, stride);
  VkDijx(f.prim, f.far, p.list, f.n, p.n, 1, Threshold(0.0), 0, 3, 6, stride);
  std::vector<double> g(stride * nf);
  kVb(f.prim, f.far, F, g.data(), stride);
  auto vector_at = [&](const double* RA, const double* RB) {
    const ClassList q = pair_density(RA, RB);
    const Fits h = fits(kRK, nullptr, 1);
    VkDij(h.prim, h.far, q.list, h.n, q.n, 1, kFullCoulomb, Threshold(0.0));
    std::vector<double> v(nf);
    kVb(h.prim, h.far, F, v.data(), 1);
    return v;
  };
  const double h = 1e-5;
  for (int atom = 0; atom < 2; ++atom)
    for (int d = 0; d < 3; ++d) {
      double up[2][3] = {{kRA[0], kRA[1], kRA[2]}, {kRB[0], kRB[1], kRB[2]}};
      double down[2][3] = {{kRA[0], kRA[1], kRA[2]}, {kRB[0], kRB[1], kRB[2]}};
      up[atom][d] += h;
      down[atom][d] -= h;
      const auto vu = vector_at(up[0], up[1]), vd = vector_at(down[0], down[1]);
      for (int i = 0; i < nf; ++i) EXPECT_NEAR(g[(3 * atom + d) * nf + i], (vu[i] - vd[i]) / (2 * h), 1e-8);
    }
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < nf; ++i)
      EXPECT_NEAR(g[(6 + d) * nf + i], -(g[d * nf + i] + g[(3 + d) * nf + i]), 1e-14);
  // Fit atom = the pair's first atom: its blocks get A - A - B = -B.
  const Fits s = fits(kRK, nullptr, 6);
  VkDijx(s.prim, s.far, p.list, s.n, p.n, 1, Threshold(0.0), 0, 3, 0, 6);
  std::vector<double> gs(6 * nf);
  kVb(s.prim, s.far, F, gs.data(), 6);
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < nf; ++i) EXPECT_NEAR(gs[d * nf + i], -g[(3 + d) * nf + i], 1e-14);
}

// VDkDij: the six first derivatives of (rho_c | rho_D) in A and B against
// differences, the 21 second derivatives against differences of those.
TEST_F(FitCoulomb, ContractedDerivatives) {
  const Fits f = fits(kRK, c.data(), 1);
  auto first = [&](const double* RA, const double* RB) {
    const ClassList p = pair_density(RA, RB, 6);
    std::vector<double> out(6, 9.0);
    VDkDij(f.prim, f.far, p.list, out.data(), f.n, p.n, kFullCoulomb, Threshold(0.0), 1, 6);
    return out;
  };
  const auto g = first(kRA, kRB);
  const ClassList p2 = pair_density(kRA, kRB, 21);
  std::vector<double> H(21);
  VDkDij(f.prim, f.far, p2.list, H.data(), f.n, p2.n, kFullCoulomb, Threshold(0.0), 1, 21);
  const double h = 1e-5;
  auto packed = [](int i, int j) { return i <= j ? j * (j + 1) / 2 + i : i * (i + 1) / 2 + j; };
  for (int atom = 0; atom < 2; ++atom)
    for (int d = 0; d < 3; ++d) {
      double up[2][3] = {{kRA[0], kRA[1], kRA[2]}, {kRB[0], kRB[1], kRB[2]}};
      double down[2][3] = {{kRA[0], kRA[1], kRA[2]}, {kRB[0], kRB[1], kRB[2]}};
      up[atom][d] += h;
      down[atom][d] -= h;
      const double eu = through_three_index(kRK, up[0], up[1]), ed = through_three_index(kRK, down[0], down[1]);
      EXPECT_NEAR(g[3 * atom + d], (eu - ed) / (2 * h), 1e-7) << atom << d;
      const auto gu = first(up[0], up[1]), gd = first(down[0], down[1]);
      for (int i = 0; i < 3; ++i) {
        // d/d(atom, d) of the derivative by A_i and by B_i.
        const double dA = (gu[i] - gd[i]) / (2 * h), dB = (gu[3 + i] - gd[3 + i]) / (2 * h);
        if (atom == 0) {
          EXPECT_NEAR(H[packed(i, d)], dA, 1e-7) << d << i;
          EXPECT_NEAR(H[12 + d + 3 * i], dB, 1e-7) << d << i;  // A_d B_i
        } else {
          EXPECT_NEAR(H[6 + packed(i, d)], dB, 1e-7) << d << i;
        }
      }
    }
  std::vector<double> none(6, 4.0);
  VDkDij(nullptr, nullptr, p2.list, none.data(), 0, p2.n, kFullCoulomb, Threshold(0.0), 1, 6);
  for (double x : none) EXPECT_EQ(x, 0.0);
}

// VijDk with clearpot holds one atom's contribution alone; without it the
// contributions add.
TEST_F(FitCoulomb, PairPotentialClearing) {
  const Fits f = fits(kRK, c.data(), 1);
  ClassList p;
  ijbbset(&p.list, &p.n, kRA, kRB, A, B, 0.0, 0, 1, 0, 1);
  VijDk(p.list, f.prim, f.far, p.n, f.n, 1, kFullCoulomb, Threshold(0.0), 1);
  const double once = p.list[0].potential[0];
  VijDk(p.list, f.prim, f.far, p.n, f.n, 1, kFullCoulomb, Threshold(0.0), 1);
  EXPECT_EQ(p.list[0].potential[0], once);
  VijDk(p.list, f.prim, f.far, p.n, f.n, 1, kFullCoulomb, Threshold(0.0), 0);
  EXPECT_NEAR(p.list[0].potential[0], 2 * once, 1e-15 * std::fabs(once));
}

// The point-charge contraction of the one-electron kernels on kDb lists: far
// away the fitted charge over the distance.
TEST_F(FitCoulomb, FitChargeAtAFarPoint) {
  // s functions only: higher ones add multipoles that fall off faster.
  for (int s = 0; s < F->ns; ++s)
    if (F->lshell[s] != 0)
      for (int m = 0; m <= 2 * F->lshell[s]; ++m) c[F->fshell[s] + m] = 0.0;
  const Fits f = fits(kRK, c.data(), 1);
  const double far[3] = {kRK[0] + 120.0, kRK[1], kRK[2] - 160.0};
  double out = 0.0;
  Vqxij(&out, far, f.prim, f.n, 0, 0.0, 1.0);
  double charge = 0.0;
  for (int s = 0; s < F->ns; ++s) {
    if (F->lshell[s] != 0) continue;
    for (int t = 0; t < F->np; ++t) charge += c[F->fshell[s]] * F->c1[t * F->ns + s] * std::pow(M_PI / F->exps[t], 1.5);
  }
  // Vqxij gives -factor K/pi^(3/2) times the Boys values: -1/(2 pi) charge/R
  // times pi^(3/2)/pi^(3/2).
  EXPECT_NEAR(-2 * std::pow(M_PI, 2.5) * out, charge / 200.0, 1e-13);
}

}  // namespace
}  // namespace qv
