// Fit-exponent and fit-coefficient derivatives of H2 (cc-pVDZ with
// cc-pVDZ-JKFIT) against central differences of the sums they
// differentiate: sum W_ab (a|b) over all fit pairs (the metric of VbbNN)
// and sum M (a | t i) over t >= i (the array of VabbMNN). Both hydrogens may
// share one fit block: a change of its exponent then moves both atoms, and
// the derivative is the sum of their entries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/fit_basis_differences.hpp"
#include "support/stop_expect.hpp"
#include "three_index_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class FitExponentGradient : public TwoElectron {
 protected:
  FitBases load() {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    return fit_bases(jk_hydrogen());
  }
  // First entry of each fit atom in g and in P.
  static void offsets(const BasisBlock* fit, std::vector<int64_t>& g_at, std::vector<int64_t>& p_at) {
    g_at.assign(fit->natom + 1, 0);
    p_at.assign(fit->natom + 1, 0);
    for (int a = 0; a < fit->natom; ++a) {
      g_at[a + 1] = g_at[a] + fit->atoms[a]->np;
      p_at[a + 1] = p_at[a] + int64_t{fit->atoms[a]->np} * fit->atoms[a]->ns;
    }
  }
  // Every distinct fit block: g and P (summed over the atoms sharing the
  // block) against central differences of energy().
  template <class Energy>
  static void check(BasisBlock* fit, const std::vector<double>& g, const std::vector<double>& P, Energy energy,
                    double tol) {
    std::vector<int64_t> g_at, p_at;
    offsets(fit, g_at, p_at);
    int checked = 0;
    for (int a = 0; a < fit->natom; ++a) {
      AtomicBasisBlock* X = fit->atoms[a];
      bool seen = false;
      for (int b = 0; b < a; ++b) seen = seen || fit->atoms[b] == X;
      if (seen) continue;
      auto sum = [&](const std::vector<double>& v, const std::vector<int64_t>& at, int64_t k) {
        double x = 0.0;
        for (int b = 0; b < fit->natom; ++b)
          if (fit->atoms[b] == X) x += v[at[b] + k];
        return x;
      };
      checked += check_fit_basis_derivatives(
          X, energy, [&](int p) { return sum(g, g_at, p); },
          [&](int p, int s) { return sum(P, p_at, int64_t{p} * X->ns + s); }, tol);
    }
    EXPECT_GT(checked, 10);
  }
};

TEST_F(FitExponentGradient, TwoCentreSumAgainstDifferences) {
  const FitBases b = load();
  const int64_t nfit = b.fit->nbf, packed = nfit * (nfit + 1) / 2;
  std::vector<double> W(packed), V(packed);
  for (int64_t k = 0; k < packed; ++k) W[k] = std::cos(0.37 * k + 0.2);
  auto energy = [&]() {
    VbbNN(V.data(), b.fit, 0, 0.0);
    double e = 0.0;
    for (int64_t m = 0; m < nfit; ++m)
      for (int64_t n = 0; n <= m; ++n) e += (m == n ? 1.0 : 2.0) * W[tri(m) + n] * V[tri(m) + n];
    return e;
  };
  std::vector<int64_t> g_at, p_at;
  offsets(b.fit, g_at, p_at);
  std::vector<double> g(g_at.back(), 0.0), P(p_at.back(), 0.0);
  Vbb1DNN(b.fit, W.data(), g.data(), P.data(), 0.0);
  check(b.fit, g, P, energy, 1e-7);
  // A second call adds the same again.
  std::vector<double> g2 = g, P2 = P;
  Vbb1DNN(b.fit, W.data(), g2.data(), P2.data(), 0.0);
  for (size_t k = 0; k < g.size(); ++k) EXPECT_NEAR(g2[k], 2 * g[k], 1e-12 * std::fabs(g[k]) + 1e-300);
  for (size_t k = 0; k < P.size(); ++k) EXPECT_NEAR(P2[k], 2 * P[k], 1e-12 * std::fabs(P[k]) + 1e-300);
}

TEST_F(FitExponentGradient, ThreeIndexSumAgainstDifferences) {
  const FitBases b = load();
  const int64_t n = b.basis->nbf, nfit = b.fit->nbf, pairs = n * (n + 1) / 2;
  std::vector<double> M(pairs * nfit), out(pairs * nfit);
  for (int64_t k = 0; k < pairs * nfit; ++k) M[k] = std::sin(0.23 * k + 0.7);
  auto energy = [&]() {
    VabbMNN(b.basis, b.fit, out.data(), 1e-20);
    double e = 0.0;
    for (int64_t k = 0; k < pairs * nfit; ++k) e += M[k] * out[k];
    return e;
  };
  std::vector<int64_t> g_at, p_at;
  offsets(b.fit, g_at, p_at);
  std::vector<double> g(g_at.back(), 0.0), P(p_at.back(), 0.0);
  testing::internal::CaptureStdout();
  Va1bbDMNN(b.basis, b.fit, M.data(), g.data(), P.data(), 1e-16);
  testing::internal::GetCapturedStdout();
  check(b.fit, g, P, energy, 1e-7);
}

// More than one process: one line on the stop path, nothing computed.
TEST_F(FitExponentGradient, ThreeIndexPartRefusesSeveralProcesses) {
  const FitBases b = load();
  std::vector<double> g(1), P(1);
  QV_EXPECT_STOP(
      {
        Nproc = 2;
        Va1bbDMNN(b.basis, b.fit, nullptr, g.data(), P.data(), 1e-16);
      },
      "Va1bbDMNN: the fit-exponent derivatives run on one process, not 2");
}

}  // namespace
}  // namespace qv
