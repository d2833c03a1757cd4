// Atomic one-electron matrices: every builder against closed forms of s and
// p Gaussians or a fine radial quadrature of the operator written out here
// (gradients, 1/r, erf(sqrt(b) r)/r), the full double sum over ordered
// primitive pairs for contracted shells that share primitives, the
// hydrogen-like limit of an even-tempered s basis, the identities between
// the four-component and the plain forms, and the refusals.
#include "molecule/molecule_basis/atomic_matrices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// Radial part of one primitive r^l exp(-a r^2) and its derivative.
double prim(int l, double a, double r) { return std::pow(r, l) * std::exp(-a * r * r); }
double dprim(int l, double a, double r) {
  return (l == 0 ? 0.0 : l * std::pow(r, l - 1)) * std::exp(-a * r * r) - 2.0 * a * r * prim(l, a, r);
}
// grad phi_a . grad phi_b averaged over the sphere (the angular factor has
// mean square 1, its angular gradient mean square l (l + 1) / r^2).
double gradgrad(int l, double a, double b, double r) {
  return dprim(l, a, r) * dprim(l, b, r) + l * (l + 1.0) * prim(l, a, r) * prim(l, b, r) / (r * r);
}
// Potential of the unit Gaussian charge (b/pi)^(3/2) exp(-b r^2).
double gauss_potential(double b, double r) {
  return r == 0.0 ? 2.0 * std::sqrt(b / kPi) : std::erf(std::sqrt(b) * r) / r;
}

// Packed per-l matrices for a block.
struct Mats {
  std::vector<std::vector<double>> m;
  std::vector<double*> p;
  explicit Mats(const AtomicBasisBlock* b, double fill = 0.0) {
    for (int l = 0; l <= b->lmax; ++l) m.emplace_back(int64_t{b->nsl[l]} * (b->nsl[l] + 1) / 2, fill);
    for (auto& v : m) p.push_back(v.data());
  }
  double at(int l, int i, int j) const { return i >= j ? m[l][i * (i + 1) / 2 + j] : m[l][j * (j + 1) / 2 + i]; }
};

class AtomicMatricesTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells) {
    return atbset(shells.data(), static_cast<int>(shells.size()), 0);
  }
};

// One primitive per shell, coefficient 1: the matrices are the bare weights.
TEST_F(AtomicMatricesTest, PrimitiveSAndPAgainstClosedForms) {
  const double a = 0.7, b = 1.9, c = a + b, Z = 3.0, nb = 2.5;
  AtomicBasisBlock* blk = block({staged_shell(0, {a}, {1.0}), staged_shell(0, {b}, {1.0}), staged_shell(1, {a}, {1.0}),
                                 staged_shell(1, {b}, {1.0})});
  Mats S(blk), T(blk), V(blk), G(blk);
  atSbb(S.p.data(), blk);
  atTbb(T.p.data(), blk);
  atVbbq(V.p.data(), blk, Z, 0.0);
  atVbbq(G.p.data(), blk, Z, nb);
  // s: textbook closed forms.
  EXPECT_NEAR(S.at(0, 1, 0), std::pow(kPi / c, 1.5), 1e-13);
  EXPECT_NEAR(T.at(0, 1, 0), 3.0 * a * b / c * std::pow(kPi / c, 1.5), 1e-13);
  EXPECT_NEAR(V.at(0, 1, 0), -Z * 2.0 * kPi / c, 1e-13);
  EXPECT_NEAR(G.at(0, 1, 0), -Z * 2.0 * kPi / c * std::sqrt(nb / (nb + c)), 1e-13);
  EXPECT_NEAR(S.at(0, 0, 0), std::pow(kPi / (2 * a), 1.5), 1e-13);
  // p (angular mean square 1): 2 pi Gamma(5/2) c^(-5/2), -Z 2 pi / c^2, and
  // quadratures of the kinetic and Gaussian-nucleus operators.
  EXPECT_NEAR(S.at(1, 1, 0), 2.0 * kPi * std::tgamma(2.5) * std::pow(c, -2.5), 1e-13);
  EXPECT_NEAR(V.at(1, 1, 0), -Z * 2.0 * kPi / (c * c), 1e-13);
  for (int l = 0; l <= 1; ++l) {
    const double t = 0.5 * radial([&](double r) { return r == 0.0 ? (l == 1 ? 3.0 : 0.0) : gradgrad(l, a, b, r); }, c);
    EXPECT_NEAR(T.at(l, 1, 0), t, 1e-9) << l;
    const double g = -Z * radial([&](double r) { return prim(l, a, r) * prim(l, b, r) * gauss_potential(nb, r); }, c);
    EXPECT_NEAR(G.at(l, 1, 0), g, 1e-9) << l;
  }
}

// Contracted shells sharing primitives: the full double sum over ordered
// pairs with the weights written out here; symmetric in the two shells.
TEST_F(AtomicMatricesTest, ContractedShellsAreTheOrderedDoubleSum) {
  AtomicBasisBlock* blk = block({staged_shell(0, {0.3, 1.1, 4.0}, {0.5, 0.8, -0.2}),
                                 staged_shell(0, {1.1, 9.0}, {1.0, 0.4}), staged_shell(1, {0.3, 4.0}, {0.6, 0.9}),
                                 staged_shell(1, {1.1}, {1.0}), staged_shell(1, {9.0, 0.3}, {0.7, -0.3})});
  Mats S(blk), T(blk);
  atSbb(S.p.data(), blk);
  atTbb(T.p.data(), blk);
  for (int l = 0; l <= 1; ++l) {
    const int n = blk->nsl[l];
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0.0, t = 0.0;
        for (int p = 0; p < blk->np; ++p)
          for (int q = 0; q < blk->np; ++q) {
            const double cc = blk->c1[p * blk->ns + blk->fsl[l] + i] * blk->c1[q * blk->ns + blk->fsl[l] + j];
            const double x = blk->exps[p] + blk->exps[q];
            s += cc * 2.0 * kPi * std::tgamma(l + 1.5) * std::pow(x, -(l + 1.5));
            t += cc * 2.0 * blk->exps[p] * blk->exps[q] * 2.0 * kPi * std::tgamma(l + 2.5) * std::pow(x, -(l + 2.5));
          }
        EXPECT_NEAR(S.at(l, i, j), s, 1e-12 * std::fabs(s) + 1e-14);
        EXPECT_NEAR(T.at(l, i, j), t, 1e-12 * std::fabs(t) + 1e-14);
      }
  }
}

TEST_F(AtomicMatricesTest, NormalisedBlockHasUnitOverlapDiagonal) {
  AtomicBasisBlock* blk =
      block({staged_shell(0, {0.2, 1.5, 8.0}, {0.3, 0.5, 0.2}), staged_shell(1, {0.4, 2.0}, {0.7, 0.4}),
             staged_shell(2, {0.9}, {1.0}), staged_shell(2, {0.2, 3.0}, {1.0, -1.0})});
  atbnorm(blk, 0);
  Mats S(blk, 7.0);  // cleared by the builder
  atSbb(S.p.data(), blk);
  for (int l = 0; l <= 2; ++l)
    for (int i = 0; i < blk->nsl[l]; ++i) EXPECT_NEAR(S.at(l, i, i), 1.0, 1e-13);
}

// Even-tempered s basis: the lowest eigenvalue of T + V approaches the
// hydrogen-like -Z^2/2 from above (variational).
TEST_F(AtomicMatricesTest, HydrogenLikeLimit) {
  std::vector<double> e;
  for (int k = 0; k < 22; ++k) e.push_back(0.005 * std::pow(2.4, k));
  std::vector<StagedShell> shells;
  for (double x : e) shells.push_back(staged_shell(0, {x}, {1.0}));
  AtomicBasisBlock* blk = block(shells);
  atbnorm(blk, 0);
  const int n = blk->nsl[0];
  for (double Z : {1.0, 2.0}) {
    Mats S(blk), H(blk);
    atSbb(S.p.data(), blk);
    atTbb(H.p.data(), blk);
    atVbbq(H.p.data(), blk, Z, 0.0);
    // Canonical orthogonalisation X = U s^(-1/2), then X^T H X.
    std::vector<double> U(n * n), s(n), A = S.m[0];
    diagm(A.data(), U.data(), s.data(), n);
    ASSERT_GT(s[0], 0.0);
    std::vector<double> Hp(n * (n + 1) / 2), V(n * n), w(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
          for (int m = 0; m < n; ++m) sum += U[k + i * n] * H.at(0, k, m) * U[m + j * n];
        Hp[i * (i + 1) / 2 + j] = sum / std::sqrt(s[i] * s[j]);
      }
    diagm(Hp.data(), V.data(), w.data(), n);
    EXPECT_GT(w[0], -0.5 * Z * Z - 1e-10) << Z;
    EXPECT_LT(w[0], -0.5 * Z * Z + 1e-5 * Z * Z) << Z;
  }
}

TEST_F(AtomicMatricesTest, NarrowGaussianNucleusApproachesPointNucleus) {
  AtomicBasisBlock* blk = block({staged_shell(0, {0.5, 3.0}, {0.6, 0.4}), staged_shell(1, {0.8}, {1.0})});
  Mats P(blk), G(blk);
  atVbbq(P.p.data(), blk, 6.0, 0.0);
  atVbbq(G.p.data(), blk, 6.0, 1e9);
  for (int l = 0; l <= 1; ++l)
    for (size_t k = 0; k < P.m[l].size(); ++k) EXPECT_NEAR(G.m[l][k], P.m[l][k], 1e-4 * std::fabs(P.m[l][k]));
}

// r^k moments and the per-shell vectors: 4 pi int r^(k+2l+2) exp(-x r^2) dr
// = 2 pi Gamma((k + 2l + 3)/2) x^(-(k + 2l + 3)/2).
TEST_F(AtomicMatricesTest, MomentsAgainstGamma) {
  AtomicBasisBlock* blk = block({staged_shell(0, {0.4, 2.0}, {0.3, 0.9}), staged_shell(1, {0.4}, {1.5})});
  auto mom = [](int j, double x) { return 2.0 * kPi * std::tgamma(0.5 * (j + 1)) * std::pow(x, -0.5 * (j + 1)); };
  for (int k : {-2, -1, 0, 2, 3}) {
    Mats R(blk);
    atSbbr(R.p.data(), blk, k);
    EXPECT_NEAR(R.at(1, 0, 0), 1.5 * 1.5 * mom(k + 4, 0.8), 1e-12) << k;
    const double r00 = 0.09 * mom(k + 2, 0.8) + 2 * 0.27 * mom(k + 2, 2.4) + 0.81 * mom(k + 2, 4.0);
    EXPECT_NEAR(R.at(0, 0, 0), r00, 1e-12 * r00) << k;
    std::vector<double> v0(1), v1(1);
    double* v[2] = {v0.data(), v1.data()};
    atSbr(v, blk, k);
    EXPECT_NEAR(v0[0], 0.3 * mom(k + 2, 0.4) + 0.9 * mom(k + 2, 2.0), 1e-12 * v0[0]) << k;
    EXPECT_NEAR(v1[0], 1.5 * mom(k + 4, 0.4), 1e-12 * v1[0]) << k;
  }
}

TEST_F(AtomicMatricesTest, GaussianChargesAreAGaussianNucleus) {
  // The charge w exp(-alpha r^2) with w = (alpha/pi)^(3/2) is a unit Gaussian
  // nucleus: atVbbp(w) = -atVbbq(Z = 1, b = alpha); two charges add.
  AtomicBasisBlock* blk = block({staged_shell(0, {0.5, 3.0}, {0.6, 0.4}), staged_shell(1, {0.8, 2.0}, {1.0, 0.5})});
  const double alpha[2] = {1.3, 0.4};
  const double w[2] = {std::pow(1.3 / kPi, 1.5), 2.0 * std::pow(0.4 / kPi, 1.5)};
  for (bool four : {false, true}) {
    Mats P(blk), Q(blk);
    if (four) {
      atV4bbp(P.p.data(), blk, alpha, w, 2);
      atV4bbq(Q.p.data(), blk, 1.0, alpha[0]);
      atV4bbq(Q.p.data(), blk, 2.0, alpha[1]);
    } else {
      atVbbp(P.p.data(), blk, alpha, w, 2);
      atVbbq(Q.p.data(), blk, 1.0, alpha[0]);
      atVbbq(Q.p.data(), blk, 2.0, alpha[1]);
    }
    for (int l = 0; l <= 1; ++l)
      for (size_t k = 0; k < P.m[l].size(); ++k) EXPECT_NEAR(P.m[l][k], -Q.m[l][k], 1e-13) << four << l;
  }
}

// Four-component forms with small coefficients c2 = g c1 against the plain
// ones: S4 = S + g^2 T/2, T4 = (2 g x - g^2 x^2) T, S4bbr(0) = S4; and the
// small part of V4 against a quadrature of 1/4 grad phi . V grad phi.
TEST_F(AtomicMatricesTest, FourComponentIdentities) {
  const double g = 0.3, x = 137.0359895;
  AtomicBasisBlock* blk = block({staged_shell(0, {0.5, 3.0}, {0.6, 0.4}, g), staged_shell(1, {0.8, 2.0}, {1.0, 0.5}, g),
                                 staged_shell(2, {1.2}, {1.0}, g)});
  Mats S(blk), T(blk), S4(blk), S40(blk), T4(blk);
  atSbb(S.p.data(), blk);
  atTbb(T.p.data(), blk);
  atS4bb(S4.p.data(), blk);
  atS4bbr(S40.p.data(), blk, 0);
  atT4bb(T4.p.data(), blk, x);
  for (int l = 0; l <= 2; ++l)
    for (size_t k = 0; k < S.m[l].size(); ++k) {
      EXPECT_NEAR(S4.m[l][k], S.m[l][k] + 0.5 * g * g * T.m[l][k], 1e-12);
      EXPECT_EQ(S40.m[l][k], S4.m[l][k]);
      EXPECT_NEAR(T4.m[l][k], (2 * g * x - g * g * x * x) * T.m[l][k], 1e-9 * std::fabs(T4.m[l][k]));
    }
  // One primitive pair per l: V4 = V + g^2 K_l[V].
  const double a = 0.7, b = 1.9, Z = 5.0, nb = 4.0;
  AtomicBasisBlock* one =
      block({staged_shell(0, {a}, {1.0}, g), staged_shell(0, {b}, {1.0}, g), staged_shell(1, {a}, {1.0}, g),
             staged_shell(1, {b}, {1.0}, g), staged_shell(2, {a}, {1.0}, g), staged_shell(2, {b}, {1.0}, g)});
  for (double bn : {0.0, nb}) {
    Mats V(one), V4(one);
    atVbbq(V.p.data(), one, Z, bn);
    atV4bbq(V4.p.data(), one, Z, bn);
    auto pot = [&](double r) { return bn == 0.0 ? -Z / r : -Z * gauss_potential(bn, r); };
    for (int l = 0; l <= 2; ++l) {
      const double k = 0.25 * radial([&](double r) { return r == 0.0 ? 0.0 : gradgrad(l, a, b, r) * pot(r); }, a + b);
      EXPECT_NEAR(V4.at(l, 1, 0) - V.at(l, 1, 0), g * g * k, 1e-8 * std::fabs(k)) << l << " " << bn;
    }
  }
}

TEST_F(AtomicMatricesTest, EffectiveCorePotentialAndKineticCorrection) {
  const double a = 0.7, b = 1.9;
  AtomicBasisBlock* blk =
      block({staged_shell(0, {a}, {1.0}), staged_shell(0, {b}, {1.0}), staged_shell(1, {a}, {1.0}),
             staged_shell(1, {b}, {1.0}), staged_shell(2, {a}, {1.0}), staged_shell(2, {b}, {1.0})});
  EcpEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = 1;
  e.lmax = 2;  // local part l = 2, channels s and p
  e.nlocal = 1;
  e.plocal[0] = 2, e.clocal[0] = -1.5, e.alocal[0] = 0.9;
  e.nsemi[0] = 1;
  e.psemi[0][0] = 1, e.csemi[0][0] = 4.0, e.asemi[0][0] = 2.2;
  e.nsemi[1] = 1;
  e.psemi[1][0] = 0, e.csemi[1][0] = 0.5, e.asemi[1][0] = 1.1;

  Mats M(blk, 1.0), U(blk, 1.0);
  atECP(M.p.data(), blk, nullptr);
  e.ncore = 0;
  atECP(M.p.data(), blk, &e);  // no core: no potential
  for (int l = 0; l <= 2; ++l)
    for (size_t k = 0; k < M.m[l].size(); ++k) EXPECT_EQ(M.m[l][k], 1.0);

  e.ncore = 10;
  Mats E(blk);
  atECP(E.p.data(), blk, &e);
  auto term = [&](int l, int n, double d, double al) {
    return d * radial(
                   [&](double r) {
                     return r == 0.0 && n < 2
                                ? 0.0
                                : prim(l, a, r) * prim(l, b, r) * std::pow(r, n - 2) * std::exp(-al * r * r);
                   },
                   a + b);
  };
  EXPECT_NEAR(E.at(0, 1, 0), term(0, 2, -1.5, 0.9) + term(0, 1, 4.0, 2.2), 1e-9);
  EXPECT_NEAR(E.at(1, 1, 0), term(1, 2, -1.5, 0.9) + term(1, 0, 0.5, 1.1), 1e-9);
  EXPECT_NEAR(E.at(2, 1, 0), term(2, 2, -1.5, 0.9), 1e-9);

  // Kinetic correction: d times 1/2 int grad phi_a . exp(-alpha r^2) grad phi_b.
  EcpEntry kc;
  std::memset(&kc, 0, sizeof kc);
  kc.kind = -2;
  kc.lmax = -1;
  kc.nlocal = 2;
  kc.plocal[0] = kc.plocal[1] = 2;
  kc.clocal[0] = 0.8, kc.alocal[0] = 1.4, kc.clocal[1] = -0.3, kc.alocal[1] = 0.2;
  Mats K(blk);
  atECP(K.p.data(), blk, &kc);
  for (int l = 0; l <= 2; ++l) {
    double ref = 0.0;
    for (int t = 0; t < 2; ++t)
      ref += kc.clocal[t] * 0.5 *
             radial(
                 [&](double r) {
                   return r == 0.0 ? (l == 1 ? 3.0 : 0.0) : gradgrad(l, a, b, r) * std::exp(-kc.alocal[t] * r * r);
                 },
                 a + b);
    EXPECT_NEAR(K.at(l, 1, 0), ref, 1e-9) << l;
  }
}

TEST_F(AtomicMatricesTest, DegenerateInputStops) {
  AtomicBasisBlock* blk = block({staged_shell(0, {0.5}, {1.0}), staged_shell(1, {0.8}, {1.0})});
  Mats M(blk);
  QV_EXPECT_STOP(atVbbq(M.p.data(), blk, 1.0, -2.0), "atVbbq: nuclear exponent -2 is negative");
  QV_EXPECT_STOP(atV4bbq(M.p.data(), blk, 1.0, NAN), "atV4bbq: nuclear exponent nan is negative");
  const double alpha = 0.0, w = 1.0;
  QV_EXPECT_STOP(atVbbp(M.p.data(), blk, &alpha, &w, 1),
                 "atVbbp: Gaussian charge 1 \\(exponent 0, weight 1\\) is not usable");
  QV_EXPECT_STOP(atSbbr(M.p.data(), blk, -3), "atSbbr: the moment of r\\^-3 diverges for l = 0");
  QV_EXPECT_STOP(atS4bbr(M.p.data(), blk, -3), "atS4bbr: the moment of r\\^-3 diverges for l = 0");
  std::vector<double> v0(1), v1(1);
  double* v[2] = {v0.data(), v1.data()};
  QV_EXPECT_STOP(atSbr(v, blk, -5), "atSbr: the moment of r\\^-5 diverges for l = 0");
  AtomicBasisBlock* bad = block({staged_shell(0, {-0.5}, {1.0})});
  Mats B(bad);
  QV_EXPECT_STOP(atSbb(B.p.data(), bad), "atSbb: exponent -0.5 of primitive 1 is not positive");
  EcpEntry e;
  std::memset(&e, 0, sizeof e);
  e.kind = 1, e.ncore = 2, e.lmax = 0, e.nlocal = 9;
  QV_EXPECT_STOP(atECP(M.p.data(), blk, &e), "atECP: 9 local terms outside 0..8");
  e.nlocal = 1, e.plocal[0] = -1, e.alocal[0] = 1.0;
  QV_EXPECT_STOP(atECP(M.p.data(), blk, &e), "atECP: term r\\^\\(-1-2\\) exp\\(-1 r\\^2\\) diverges");
}

}  // namespace
}  // namespace qv
