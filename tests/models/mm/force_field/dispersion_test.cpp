// Dispersion: derivatives of w^T S w / 2 and of S w against central
// differences; the distributed bare and corrected sums against the serial
// form; zero factors and the pair order.
#include "models/mm/force_field/dispersion.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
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

class Dispersion : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
    w_.resize(N_);
    for (int i = 0; i < N_; ++i) w_[i] = 0.4 * std::cos(0.8 * i + 0.3);
  }
  std::vector<double> Sw(const double* x) {
    const MmSystem s = at(x);
    std::vector<double> S(N_ * (N_ + 1) / 2), out(N_, 0.0);
    mm_V6b(S.data(), nullptr, nullptr, nullptr, nullptr, s);
    for (int i = 0; i < N_; ++i)
      for (int j = 0; j < N_; ++j) out[i] += S[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * w_[j];
    return out;
  }
  std::vector<double> w_;
};

TEST_F(Dispersion, SerialDerivativesMatchDifferences) { check_pair_matrix(mm_V6b, w_); }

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
