// Dispersion: derivatives of w^T S w / 2 and of S w against central
// differences; the distributed bare and corrected sums against the serial
// form; zero factors and the pair order.
#include "models/mm/force_field/dispersion.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { cq a c6 m6 } C 0.1 2.5 1.3 1 H -0.05 2.3 0.7 2
eb { mv } C 1 H 1 C 1 C 0
$end
)";

class Dispersion : public ::testing::Test {
 protected:
  void SetUp() override {
    test::test_arena();
    mark_ = arena_alloc<char>(1);
    block_ = test::mm_block(kSet);
    ASSERT_NE(block_, nullptr);
    mol_ = test::mm_molecule(test::ethane());
    mm_setup(&m_, mol_, block_, 0);
    N_ = m_.system.N;
    w_.resize(N_);
    for (int i = 0; i < N_; ++i) w_[i] = 0.4 * std::cos(0.8 * i + 0.3);
  }
  void TearDown() override { arena_free(mark_); }
  std::vector<double> Sw(const double* x) {
    MmSystem s = m_.system;
    s.coordinates = x;
    std::vector<double> S(N_ * (N_ + 1) / 2), out(N_, 0.0);
    mm_V6b(S.data(), nullptr, nullptr, nullptr, nullptr, s);
    for (int i = 0; i < N_; ++i)
      for (int j = 0; j < N_; ++j) out[i] += S[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * w_[j];
    return out;
  }
  char* mark_ = nullptr;
  MmData* block_ = nullptr;
  MoleculeBlock* mol_ = nullptr;
  MmMolecule m_{};
  int N_ = 0;
  std::vector<double> w_;
};

TEST_F(Dispersion, SerialDerivativesMatchDifferences) {
  const int K = 3 * N_;
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K, 0.0), H(K * (K + 1) / 2, 0.0), D(K * N_, 0.0);
  mm_V6b(nullptr, g.data(), H.data(), D.data(), w_.data(), m_.system);
  auto grad = [&](const double* y) {
    MmSystem s = m_.system;
    s.coordinates = y;
    std::vector<double> out(K, 0.0);
    mm_V6b(nullptr, out.data(), nullptr, nullptr, w_.data(), s);
    return out;
  };
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x;
    p[k] += h;
    m[k] -= h;
    const std::vector<double> sp = Sw(p.data()), sm = Sw(m.data()), gp = grad(p.data()), gm = grad(m.data());
    double e = 0;
    for (int i = 0; i < N_; ++i) {
      EXPECT_NEAR(D[k * N_ + i], (sp[i] - sm[i]) / (2 * h), 1e-8) << k << " " << i;
      e += 0.5 * w_[i] * (sp[i] - sm[i]) / (2 * h);
    }
    EXPECT_NEAR(g[k], e, 1e-8) << k;
    for (int l = 0; l < K; ++l) {
      const int hi = std::max(k, l), lo = std::min(k, l);
      EXPECT_NEAR(H[hi * (hi + 1) / 2 + lo], (gp[l] - gm[l]) / (2 * h), 1e-6) << k << " " << l;
    }
  }
}

TEST_F(Dispersion, DistributedSumsEqualTheSerialForm) {
  // The distributed factors carry c6: u_i = c6_i w_i, and c6_i W_i = (S w)_i.
  const int K = 3 * N_;
  std::vector<double> u(N_), W(N_, 0.0), g(K, 0.0), gs(K, 0.0);
  for (int i = 0; i < N_; ++i) u[i] = (mol_->z[i] == 6 ? 1.3 : 0.7) * w_[i];
  mm_V62(W.data(), g.data(), u.data(), mol_->xyz, N_);
  mm_V61(W.data(), g.data(), u.data(), m_.system);
  mm_V6b(nullptr, gs.data(), nullptr, nullptr, w_.data(), m_.system);
  const std::vector<double> sw = Sw(mol_->xyz);
  for (int i = 0; i < N_; ++i) EXPECT_NEAR((mol_->z[i] == 6 ? 1.3 : 0.7) * W[i], sw[i], 1e-13) << i;
  for (int k = 0; k < K; ++k) EXPECT_NEAR(g[k], gs[k], 1e-13) << k;
  // The excluded C-C bond and the diagonal.
  std::vector<double> S(N_ * (N_ + 1) / 2, 7.0);
  mm_V6b(S.data(), nullptr, nullptr, nullptr, nullptr, m_.system);
  EXPECT_EQ(S[1 * 2 / 2 + 0], 0.0);
  EXPECT_EQ(S[0], 0.0);
  double c = 0;
  mm_c6(&c, w_.data(), m_.system.atom_type, block_, N_);
  double want = 0;
  for (int i = 0; i < N_; ++i) want -= (mol_->z[i] == 6 ? 1.3 : 0.7) * w_[i];
  EXPECT_NEAR(c, want, 1e-15);
}

}  // namespace
}  // namespace qv
