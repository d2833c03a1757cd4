// Atomic two-electron and four-component matrices: Coulomb integrals of s
// Gaussians in closed form 2 pi^(5/2) / (a b sqrt(a + b)) and its derivative
// in a (one more power r^2), the self-energy sqrt(2b/pi) of a normalised
// Gaussian charge, symmetry and positivity of the Coulomb matrices, the
// small-component spinor densities against a radial quadrature of the
// kinetically balanced radial functions, and the spinor average that gives
// the scalar-relativistic matrices of the one-electron builders.
#include "molecule/atomic/atomic_two_electron.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;

// (exp(-a r^2) | exp(-b r^2)) and the same with r^2 on the first density.
double ss(double a, double b) { return 2.0 * std::pow(kPi, 2.5) / (a * b * std::sqrt(a + b)); }
double ps(double a, double b) {
  return 2.0 * std::pow(kPi, 2.5) / b * (1.0 / (a * a * std::sqrt(a + b)) + 0.5 / (a * std::pow(a + b, 1.5)));
}

std::vector<std::vector<double>> make(std::vector<int64_t> sizes, std::vector<double*>& p, double fill = 3.0) {
  std::vector<std::vector<double>> m;
  for (int64_t n : sizes) m.emplace_back(n, fill);
  for (auto& v : m) p.push_back(v.data());
  return m;
}

class AtomicTwoElectronTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells, int mode = 0) {
    return atbset(shells.data(), static_cast<int>(shells.size()), mode);
  }
};

TEST_F(AtomicTwoElectronTest, FitMetric) {
  // One normalised Gaussian charge (b/pi)^(3/2) exp(-b r^2): sqrt(2b/pi).
  const double b = 1.7;
  AtomicBasisBlock* one = block({staged_shell(0, {b}, {std::pow(b / kPi, 1.5)})});
  double v = 0.0;
  atVaa(one, &v);
  EXPECT_NEAR(v, std::sqrt(2.0 * b / kPi), 1e-13);
  // Contracted fit with a p shell (skipped): the double sum, Coulomb-normalised
  // to a unit diagonal, positive definite.
  AtomicBasisBlock* fit = block({staged_shell(0, {0.3, 1.2}, {0.4, 0.7}), staged_shell(0, {1.2, 5.0}, {1.0, 0.5}),
                                 staged_shell(0, {20.0}, {1.0}), staged_shell(1, {0.8}, {1.0})});
  atbnorm(fit, 1);
  std::vector<double> V(6, 9.0);
  atVaa(fit, V.data());
  for (int u = 0; u < 3; ++u)
    for (int w = 0; w <= u; ++w) {
      double ref = 0.0;
      for (int i = 0; i < fit->np; ++i)
        for (int j = 0; j < fit->np; ++j)
          ref += fit->c1[i * fit->ns + u] * fit->c1[j * fit->ns + w] * ss(fit->exps[i], fit->exps[j]);
      EXPECT_NEAR(V[u * (u + 1) / 2 + w], ref, 1e-12 * std::fabs(ref)) << u << w;
    }
  EXPECT_NEAR(V[0], 1.0, 1e-13);
  EXPECT_NEAR(V[5], 1.0, 1e-13);
  std::vector<double> U(9), e(3);
  diagm(V.data(), U.data(), e.data(), 3);
  EXPECT_GT(e[0], 0.0);
}

TEST_F(AtomicTwoElectronTest, ThreeIndexAgainstClosedForms) {
  const double a = 0.6, a2 = 2.5, bf = 1.3, d = 0.8;
  AtomicBasisBlock* b = block({staged_shell(0, {a}, {1.0}), staged_shell(0, {a2}, {1.0}), staged_shell(1, {a}, {1.0}),
                               staged_shell(1, {a2}, {1.0})});
  AtomicBasisBlock* fit = block({staged_shell(0, {bf}, {d}), staged_shell(1, {3.0}, {1.0})});
  std::vector<double*> p;
  auto V = make({3, 3}, p);
  atVbba(p.data(), b, fit);
  EXPECT_NEAR(V[0][0], d * ss(2 * a, bf), 1e-12);
  EXPECT_NEAR(V[0][1], d * ss(a + a2, bf), 1e-12);
  EXPECT_NEAR(V[0][2], d * ss(2 * a2, bf), 1e-12);
  EXPECT_NEAR(V[1][1], d * ps(a + a2, bf), 1e-12);
}

// Small-component densities per spinor block against a quadrature of
// 1/4 g_i g_j V with g = ((2l+1) r^(l-1) - 2a r^(l+1)) e^(-a r^2) (j = l - 1/2)
// or g = -2a r^(l+1) e^(-a r^2) (j = l + 1/2).
TEST_F(AtomicTwoElectronTest, SpinorSmallComponentsAgainstQuadrature) {
  const double a = 0.7, a2 = 1.9, Z = 4.0, g = 0.25;
  std::vector<StagedShell> sh;
  for (int l = 0; l <= 2; ++l) {
    sh.push_back(staged_shell(l, {a}, {1.0}, g));
    sh.push_back(staged_shell(l, {a2}, {1.0}, g));
  }
  AtomicBasisBlock* b = block(sh, 2);
  for (double nb : {0.0, 3.0}) {
    std::vector<double*> pl, ps2;
    auto L = make({3, 3, 3, 3, 3}, pl);
    auto M = make({3, 3, 3, 3, 3}, ps2);
    atV44bbq(pl.data(), b, Z, nb);
    // Large part alone: the plain attraction.
    std::vector<double*> pv;
    auto P = make({3, 3, 3}, pv, 0.0);
    atVbbq(pv.data(), b, Z, nb);
    auto pot = [&](double r) { return nb == 0.0 ? -Z / r : -Z * std::erf(std::sqrt(nb) * r) / r; };
    for (int l = 0; l <= 2; ++l) {
      auto gA = [l](double x, double r) { return -2.0 * x * std::pow(r, l + 1) * std::exp(-x * r * r); };
      auto gB = [l](double x, double r) {
        return ((2 * l + 1) * std::pow(r, l - 1) - 2.0 * x * std::pow(r, l + 1)) * std::exp(-x * r * r);
      };
      const double kA = 0.25 * radial([&](double r) { return r == 0.0 ? 0.0 : gA(a, r) * gA(a2, r) * pot(r); }, a + a2);
      const int blockA = l == 0 ? 0 : 2 * l;
      EXPECT_NEAR(L[blockA][1], P[l][1] + g * g * kA, 1e-8 * std::fabs(kA)) << l << " " << nb;
      if (l > 0) {
        const double kB =
            0.25 * radial([&](double r) { return r == 0.0 ? 0.0 : gB(a, r) * gB(a2, r) * pot(r); }, a + a2);
        EXPECT_NEAR(L[2 * l - 1][1], P[l][1] + g * g * kB, 1e-7 * std::fabs(kB)) << l << " " << nb;
      }
    }
  }
}

// With c3 = c1 and c4 = c2 the spinor blocks of l average, weighted by
// their 2l + 2 and 2l components, to the scalar-relativistic matrix; S and
// T do not depend on the block.
TEST_F(AtomicTwoElectronTest, SpinorAverageIsScalarRelativistic) {
  const double x = 137.0359895;
  AtomicBasisBlock* b =
      block({staged_shell(0, {0.5, 3.0}, {0.6, 0.4}, 0.3), staged_shell(1, {0.8, 2.0}, {1.0, 0.5}, 0.2),
             staged_shell(1, {0.4}, {1.0}, 0.1), staged_shell(2, {1.2}, {1.0}, 0.3)},
            2);
  AtomicBasisBlock* fit = block({staged_shell(0, {0.9, 4.0}, {0.5, 0.5}), staged_shell(0, {0.2}, {1.0})});
  const std::vector<int64_t> n1 = {1, 3, 1};
  std::vector<int64_t> n44 = {1, 3, 3, 1, 1};
  const double alpha[2] = {0.7, 2.0}, w[2] = {1.5, -0.4};
  for (int which = 0; which < 5; ++which) {
    std::vector<double*> p1, p44;
    std::vector<int64_t> s1 = n1, s44 = n44;
    if (which == 4)
      for (auto* v : {&s1, &s44})
        for (auto& k : *v) k *= 2;  // two fit functions per row block
    auto A = make(s1, p1, 0.0);
    auto D = make(s44, p44);
    switch (which) {
      case 0:
        atS4bb(p1.data(), b), atS44bb(p44.data(), b);
        break;
      case 1:
        atT4bb(p1.data(), b, x), atT44bb(p44.data(), b, x);
        break;
      case 2:
        atV4bbq(p1.data(), b, 3.0, 0.0), atV44bbq(p44.data(), b, 3.0, 0.0);
        break;
      case 3:
        atV4bbp(p1.data(), b, alpha, w, 2), atV44bbp(p44.data(), b, alpha, w, 2);
        break;
      default:
        atV4bba(p1.data(), b, fit), atV44bba(p44.data(), b, fit);
        break;
    }
    for (size_t k = 0; k < A[0].size(); ++k) EXPECT_NEAR(D[0][k], A[0][k], 1e-12 * std::fabs(A[0][k])) << which;
    for (int l = 1; l <= 2; ++l)
      for (size_t k = 0; k < A[l].size(); ++k) {
        const double avg = ((l + 1) * D[2 * l][k] + l * D[2 * l - 1][k]) / (2 * l + 1);
        EXPECT_NEAR(avg, A[l][k], 1e-11 * std::fabs(A[l][k]) + 1e-13) << which << " " << l << " " << k;
        if (which < 2) {
          EXPECT_NEAR(D[2 * l][k], D[2 * l - 1][k], 1e-12 * std::fabs(A[l][k]));
        }
      }
  }
}

TEST_F(AtomicTwoElectronTest, PairCoulombBlocks) {
  const double a = 0.6, a2 = 2.5, a3 = 1.1;
  AtomicBasisBlock* s_only = block({staged_shell(0, {a}, {1.0}), staged_shell(0, {a2}, {1.0})});
  std::vector<double*> p;
  auto V = make({9}, p);
  atVbbbb(p.data(), s_only);
  // Pairs (0,0), (1,0), (1,1): the densities phi_m phi_n of exponents 2a, a + a2, 2 a2.
  const double s[3] = {2 * a, a + a2, 2 * a2};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(V[0][r + 3 * c], ss(s[c], s[r]), 1e-11) << r << c;
  std::vector<double> E(9), e(3), A(6);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c <= r; ++c) A[r * (r + 1) / 2 + c] = V[0][r + 3 * c];
  diagm(A.data(), E.data(), e.data(), 3);
  EXPECT_GT(e[0], 0.0);
  // s and p: blocks (0,0), (1,0), (1,1); (1,0) holds (p density | s density).
  AtomicBasisBlock* sp = block({staged_shell(0, {a}, {1.0}), staged_shell(1, {a3}, {1.0})});
  std::vector<double*> q;
  auto W = make({1, 1, 1}, q);
  atVbbbb(q.data(), sp);
  EXPECT_NEAR(W[0][0], ss(2 * a, 2 * a), 1e-12);
  EXPECT_NEAR(W[1][0], ps(2 * a3, 2 * a), 1e-12);
  EXPECT_GT(W[2][0], 0.0);
}

TEST_F(AtomicTwoElectronTest, DegenerateInputStops) {
  AtomicBasisBlock* bad = block({staged_shell(0, {-1.0}, {1.0})});
  double v = 0.0;
  QV_EXPECT_STOP(atVaa(bad, &v), "atVaa: exponent -1 of primitive 1 is not positive");
  AtomicBasisBlock* b = block({staged_shell(0, {1.0}, {1.0})}, 2);
  double* p[1] = {&v};
  QV_EXPECT_STOP(atV44bbq(p, b, 1.0, -1.0), "atV44bbq: nuclear exponent -1 is negative");
  QV_EXPECT_STOP(atVbba(p, b, bad), "atVbba: exponent -1 of primitive 1 is not positive");
}

}  // namespace
}  // namespace qv
