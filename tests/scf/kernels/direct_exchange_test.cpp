// Direct exchange by shell-group quartets against the exchange matrix of the
// stored four-index record for the same density (every stored value under
// its eight permutations, record_scf.hpp; those integrals are checked
// against Psi4 and the Obara-Saika reference in the stored-integral tests),
// a closed form for one s function, and central differences for the
// derivative drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scf/kernels/direct_exchange.hpp"
#include "integrals/two_electron/record_scf.hpp"
#include "scf/kernels/block_index.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"

namespace qv {
namespace {

constexpr double kThr = 1e-16;

class DirectExchange : public TwoElectron {
 protected:
  void load(const std::vector<TestAtom>& atoms) {
    TwoElectron::load(atoms);
    const int nsh = b_->nshell;
    table_.assign(int64_t{nsh} * nsh + 1, 0);
    sizes_.assign(nsh, 0);
    nnind(table_.data(), sizes_.data(), b_->fshell, nsh);
    // Every group pair on this process (the single-process plan).
    const int groups = bfNl(nullptr, b_->atoms, b_->natom);
    plan_.assign(tri(groups), 0);
  }
  // Full n x n matrices, nd interleaved, into shell-blocked storage.
  std::vector<double> blocked(const std::vector<std::vector<double>>& M) const {
    const int64_t nd = static_cast<int64_t>(M.size());
    std::vector<double> B(nd * n_ * n_);
    each([&](int64_t e, int64_t p, int64_t r) {
      for (int64_t s = 0; s < nd; ++s) B[nd * e + s] = M[s][p * n_ + r];
    });
    return B;
  }
  // Slot s of nd interleaved blocked matrices as the full F + F^T.
  std::vector<double> folded(const std::vector<double>& B, int64_t nd, int64_t s, int64_t stride = 1,
                             int64_t shift = 0) const {
    std::vector<double> M(n_ * n_, 0.0);
    each([&](int64_t e, int64_t p, int64_t r) {
      const double x = B[nd * (stride * e + shift) + s];
      M[p * n_ + r] += x;
      M[r * n_ + p] += x;
    });
    return M;
  }
  // f(element index, row function p, column function r) over every block.
  template <class F>
  void each(F f) const {
    const int nsh = b_->nshell;
    const int32_t* fs = b_->fshell;
    for (int y = 0; y < nsh; ++y)
      for (int x = 0; x < nsh; ++x)
        for (int r = fs[y]; r < fs[y + 1]; ++r)
          for (int p = fs[x]; p < fs[x + 1]; ++p)
            f(table_[x + nsh * y] + (p - fs[x]) + int64_t{sizes_[x]} * (r - fs[y]), p, r);
  }
  // -K(D) of each full density in one call with nd = D.size().
  std::vector<std::vector<double>> minus_k(const std::vector<std::vector<double>>& D) {
    const int64_t nd = static_cast<int64_t>(D.size());
    std::vector<double> B = blocked(D), F(nd * n_ * n_, 0.0);
    FKff_L1(F.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, static_cast<int>(nd));
    std::vector<std::vector<double>> out;
    for (int64_t s = 0; s < nd; ++s) out.push_back(folded(F, nd, s));
    return out;
  }
  // E = -tr(D K(D)) of one full density.
  double energy(const std::vector<double>& D) {
    const std::vector<double> K = minus_k({D})[0];
    double e = 0.0;
    for (int64_t k = 0; k < n_ * n_; ++k) e += D[k] * K[k];
    return e;
  }
  std::vector<int32_t> table_, sizes_, plan_;
};

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0.0;
  for (size_t k = 0; k < a.size(); ++k) m = std::max(m, std::fabs(a[k] - b[k]));
  return m;
}

std::vector<double> other_density_direct_exchange(int64_t n) {
  std::vector<double> D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      D[i * n + j] = D[j * n + i] = 0.2 * std::sin(0.7 * i * j + 1.1 * i + 0.3) + (i == j ? 0.3 : 0.0);
  return D;
}

// Exchange of the record, several densities in one call against one call
// each (nd = 1, 2 and 3 take the three contraction kernels), restricted
// equal to unrestricted with equal spins, a zero density adding nothing.
TEST_F(DirectExchange, EqualsTheExchangeMatrixOfTheRecord) {
  load(water_b("cc-pVDZ"));
  write_record("V1", b_, Writer::kShells, 1e-14);
  const std::vector<double> P = test_density(n_), Q = other_density_direct_exchange(n_);
  test_scf::Matrix J, K;
  test_scf::coulomb_exchange("V1", b_, P, J, K);
  double largest = 0.0;
  for (double& x : K) x = -x, largest = std::max(largest, std::fabs(x));
  const std::vector<double> one = minus_k({P})[0];
  EXPECT_LT(max_diff(one, K), 1e-10 * largest);
  const std::vector<double> other = minus_k({Q})[0];
  const struct {
    const char* what;
    std::vector<std::vector<double>> D;
  } cases[] = {{"alpha, beta", {P, Q}}, {"equal spins", {P, P}}, {"three", {Q, P, Q}}};
  for (const auto& c : cases) {
    const auto got = minus_k(c.D);
    for (size_t s = 0; s < c.D.size(); ++s)
      EXPECT_LT(max_diff(got[s], c.D[s] == P ? one : other), 1e-13 * largest) << c.what << " " << s;
  }
  // A zero density leaves F as it was, to the bit.
  std::vector<double> F(n_ * n_), zero(n_ * n_, 0.0);
  for (size_t k = 0; k < F.size(); ++k) F[k] = std::cos(0.3 * k);
  const std::vector<double> start = F;
  FKff_L1(F.data(), zero.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
  EXPECT_EQ(F, start);
  // Pairs not planned are skipped as bra and as ket pairs: nothing at all.
  std::fill(plan_.begin(), plan_.end(), -1);
  const std::vector<double> B = blocked({P});
  FKff_L1(F.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
  EXPECT_EQ(F, start);
}

// The pair lists are kept while their share of the free arena allows; with
// none, some or all kept F is the same to the bit.
TEST_F(DirectExchange, KeptListsDoNotChangeTheResult) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> B = blocked({test_density(n_)});
  std::vector<double> want(n_ * n_, 0.0);
  FKff_L1(want.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
  for (double share : {0.0, 1e-5, 1e-4, 1.0}) {
    set_exchange_list_share(share);
    std::vector<double> F(n_ * n_, 0.0);
    FKff_L1(F.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
    EXPECT_EQ(F, want) << share;
  }
  set_exchange_list_share(-1.0);
}

// The density screen on two waters 9 bohr apart (so that the bounds of far
// pairs fall through the cuts): F of the whole test density against the
// unscreened F (itself the record's -K above), and the counts. With no cut
// nothing is skipped and F is the unscreened F to the bit; with a cut each
// skipped term is below it and F stays within ten cuts (1.3 and 1.1 cuts
// here), while a tenth and more of the group quartets are skipped (16 and
// 29 per cent).
TEST_F(DirectExchange, DensityScreenSkipsOnlyTermsBelowItsCut) {
  std::vector<TestAtom> atoms = water_b("cc-pVDZ");
  for (const TestAtom& a : water_b("cc-pVDZ")) atoms.push_back({a.z, a.x + 9.0, a.y, a.z_, a.set});
  load(atoms);
  std::vector<double> Q(tri(b_->nshell) + 1);
  QffNN(b_, Q.data(), 1e-14);
  const std::vector<double> B = blocked({test_density(n_)});
  std::vector<double> want(n_ * n_, 0.0);
  FKff_L1(want.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
  for (const double tau : {0.0, 1e-9, 1e-7}) {
    int64_t counts[2] = {0, 0};
    const ExchangeScreen screen{Q.data(), tau, counts};
    std::vector<double> F(n_ * n_, 0.0);
    FKff_L1(F.data(), B.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1, &screen);
    if (tau == 0.0) {
      EXPECT_EQ(F, want);
      EXPECT_EQ(counts[1], counts[0]);
      continue;
    }
    EXPECT_LT(max_diff(F, want), 10 * tau) << tau;
    EXPECT_LT(10 * counts[1], 9 * counts[0]) << tau;
  }
}

// One s function: F + F^T = -(ss|ss) D, with (ss|ss) = 0.7746 hartree for
// the STO-3G hydrogen function (Szabo and Ostlund, Modern Quantum
// Chemistry, section 3.5.2).
TEST_F(DirectExchange, OneShell) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  ASSERT_EQ(n_, 1);
  const auto K = minus_k({{0.8}});
  EXPECT_NEAR(K[0][0], -0.7746 * 0.8, 1e-4);
}

// Gradient of E = -tr(D K(D)) with D held fixed: central differences
// (step 1e-4 bohr), zero in sum over the atoms; the unrestricted form with
// alpha = beta = D gives the same.
TEST_F(DirectExchange, GradientMatchesDifferences) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = test_density(n_);
  const int A = b_->natom;
  const std::vector<double> B1 = blocked({D}), B2 = blocked({D, D});
  std::vector<double> G(3 * A, 0.25), Gu(3 * A, 0.0);
  ExKff_L1(G.data(), B1.data(), nullptr, b_, table_.data(), plan_.data(), 1.0, kThr, 1);
  ExKff_L1(Gu.data(), B2.data(), nullptr, b_, table_.data(), plan_.data(), 2.0, kThr, 0);
  for (double& g : G) g -= 0.25;  // added to what G held
  const double h = 1e-4;
  for (int c = 0; c < 3 * A; ++c) {
    const double x0 = b_->xyz[c];
    b_->xyz[c] = x0 + h;
    const double ep = energy(D);
    b_->xyz[c] = x0 - h;
    const double em = energy(D);
    b_->xyz[c] = x0;
    EXPECT_NEAR(G[c], (ep - em) / (2 * h), 2e-6 * std::max(1.0, std::fabs(G[c]))) << c;
    EXPECT_NEAR(Gu[c], 2 * G[c], 1e-11 * std::max(1.0, std::fabs(G[c]))) << c;
  }
  for (int d = 0; d < 3; ++d) {
    double sum = 0.0, size = 0.0;
    for (int a = 0; a < A; ++a) sum += G[3 * a + d], size += std::fabs(G[3 * a + d]);
    EXPECT_LT(std::fabs(sum), 1e-10 * std::max(1.0, size)) << d;
  }
}

// Derivative exchange matrices: central differences of -K(D), restricted
// and unrestricted (alpha, beta interleaved), and a zero sum over atoms.
TEST_F(DirectExchange, DerivativeMatricesMatchDifferences) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> P = test_density(n_), Q = other_density_direct_exchange(n_);
  const int64_t coords = 3 * b_->natom, nn = n_ * n_;
  const std::vector<double> B1 = blocked({P}), B2 = blocked({P, Q});
  std::vector<double> F1(coords * nn, 0.0), F2(2 * coords * nn, 0.0);
  FxKff_L1(F1.data(), B1.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 1);
  FxKff_L1(F2.data(), B2.data(), nullptr, b_, table_.data(), plan_.data(), kThr, 0);
  // Coordinate c of block element e lies at coords off + c size + e; as a
  // full matrix of coordinate c: stride coords over the block offset.
  auto coordinate = [&](const std::vector<double>& F, int64_t nd, int64_t s, int64_t c) {
    std::vector<double> M(nn, 0.0);
    const int nsh = b_->nshell;
    const int32_t* fs = b_->fshell;
    for (int y = 0; y < nsh; ++y)
      for (int x = 0; x < nsh; ++x)
        for (int r = fs[y]; r < fs[y + 1]; ++r)
          for (int p = fs[x]; p < fs[x + 1]; ++p) {
            const int64_t e = coords * table_[x + nsh * y] + c * sizes_[x] * sizes_[y] + (p - fs[x]) +
                              int64_t{sizes_[x]} * (r - fs[y]);
            M[p * n_ + r] += F[nd * e + s];
            M[r * n_ + p] += F[nd * e + s];
          }
    return M;
  };
  const double h = 1e-4;
  for (int c : {0, 2, 4, 8}) {
    const double x0 = b_->xyz[c];
    b_->xyz[c] = x0 + h;
    const auto up = minus_k({P, Q});
    b_->xyz[c] = x0 - h;
    const auto down = minus_k({P, Q});
    b_->xyz[c] = x0;
    for (int s = 0; s < 2; ++s) {
      std::vector<double> fd(nn);
      for (int64_t k = 0; k < nn; ++k) fd[k] = (up[s][k] - down[s][k]) / (2 * h);
      double size = 0.0;
      for (double x : fd) size = std::max(size, std::fabs(x));
      EXPECT_GT(size, 0.05) << c;
      EXPECT_LT(max_diff(coordinate(F2, 2, s, c), fd), 2e-6 * std::max(1.0, size)) << c << " spin " << s;
      if (s == 0) {
        EXPECT_LT(max_diff(coordinate(F1, 1, 0, c), fd), 2e-6 * std::max(1.0, size)) << c;
      }
    }
  }
  for (int d = 0; d < 3; ++d) {
    std::vector<double> sum(nn, 0.0);
    for (int a = 0; a < b_->natom; ++a) {
      const auto M = coordinate(F1, 1, 0, 3 * a + d);
      for (int64_t k = 0; k < nn; ++k) sum[k] += M[k];
    }
    for (double x : sum) ASSERT_LT(std::fabs(x), 1e-9) << d;
  }
}

// Second derivatives: central differences of the gradient along one
// direction; the packed triangle is added to; unrestricted with equal spins
// agrees.
TEST_F(DirectExchange, HessianMatchesDifferencesOfTheGradient) {
  load(water_b("cc-pVDZ"));
  const std::vector<double> D = test_density(n_);
  const std::vector<double> B1 = blocked({D}), B2 = blocked({D, D});
  const int n3 = 3 * b_->natom;
  std::vector<double> H(tri(n3), 1.5), Hu(tri(n3), 0.0);
  ExyKff_L1(H.data(), B1.data(), nullptr, b_, table_.data(), plan_.data(), 1.0, kThr, 1);
  ExyKff_L1(Hu.data(), B2.data(), nullptr, b_, table_.data(), plan_.data(), 1.0, kThr, 0);
  for (double& x : H) x -= 1.5;
  // H times one direction that moves every coordinate by a different amount
  // against the difference of the gradient along it.
  constexpr double dir[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};
  const double h = 1e-4;
  const std::vector<double> x0(b_->xyz, b_->xyz + n3);
  std::vector<double> Gp(n3, 0.0), Gm(n3, 0.0);
  for (int c = 0; c < n3; ++c) b_->xyz[c] = x0[c] + h * dir[c];
  ExKff_L1(Gp.data(), B1.data(), nullptr, b_, table_.data(), plan_.data(), 1.0, kThr, 1);
  for (int c = 0; c < n3; ++c) b_->xyz[c] = x0[c] - h * dir[c];
  ExKff_L1(Gm.data(), B1.data(), nullptr, b_, table_.data(), plan_.data(), 1.0, kThr, 1);
  for (int c = 0; c < n3; ++c) b_->xyz[c] = x0[c];
  for (int r = 0; r < n3; ++r) {
    double got = 0.0;
    for (int c = 0; c < n3; ++c) got += dir[c] * H[r >= c ? tri(r) + c : tri(c) + r];
    // The difference is good to 2e-7 (rows of size 10): one element 2.5e-6
    // off fails.
    EXPECT_NEAR(got, (Gp[r] - Gm[r]) / (2 * h), 1e-6) << r;
  }
  for (int64_t k = 0; k < tri(n3); ++k) ASSERT_NEAR(Hu[k], H[k], 1e-11 * std::max(1.0, std::fabs(H[k])));
}

}  // namespace
}  // namespace qv
