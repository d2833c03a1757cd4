// Charge-charge electrostatics: derivatives of q^T K q / 2 and of the
// potentials against central differences; the distributed short-range part
// plus the bare Coulomb sum equals the serial K q with the same gradient.
#include "models/mm/force_field/charge_electrostatics.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/electrostatic_functions.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// C-C an excluded bond (mv = 0), C-H damped, near pairs damped, the rest bare.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { a b u2 } C 1.4 0.3 0.9 H 1.1 0.2 0.6
eb { mv } C 1 H 1 C 1 C 0
ub { c2 a o } C 1 H 0.1 1.3 2.0 H 1 C -0.05 1.1 2.1 C 0 H 0.02 1.0 3.0
$end
)";

class ChargeElectrostatics : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
    q_.resize(N_);
    for (int i = 0; i < N_; ++i) q_[i] = 0.3 * std::sin(1.1 * i + 0.4);
  }
  std::vector<double> potentials(const double* x) {
    const MmSystem s = at(x);
    std::vector<double> K(N_ * (N_ + 1) / 2), V(N_, 0.0);
    mm_V00(K.data(), nullptr, nullptr, nullptr, q_.data(), s);
    for (int i = 0; i < N_; ++i)
      for (int j = 0; j < N_; ++j) V[i] += K[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * q_[j];
    return V;
  }
  std::vector<double> q_;
};

TEST_F(ChargeElectrostatics, DerivativesMatchDifferences) { check_pair_matrix(mm_V00, q_); }

TEST_F(ChargeElectrostatics, DistributedPartPlusBareCoulombIsTheSerialForm) {
  const int K = 3 * N_;
  std::vector<double> V(N_, 0.0), g(K, 0.0), gs(K, 0.0);
  mm_V001(V.data(), g.data(), q_.data(), m_.system);
  const double* x = mol_->xyz;
  for (int i = 0; i < N_; ++i)
    for (int j = 0; j < i; ++j) {
      double out[4];
      mm_v0(out, x + 3 * j, x + 3 * i, 1);
      V[i] += q_[j] * out[0];
      V[j] += q_[i] * out[0];
      for (int c = 0; c < 3; ++c) {
        g[3 * j + c] += q_[i] * q_[j] * out[1 + c];
        g[3 * i + c] -= q_[i] * q_[j] * out[1 + c];
      }
    }
  const std::vector<double> Vs = potentials(x);
  mm_V00(nullptr, gs.data(), nullptr, nullptr, q_.data(), m_.system);
  for (int i = 0; i < N_; ++i) EXPECT_NEAR(V[i], Vs[i], 1e-13) << i;
  for (int k = 0; k < K; ++k) EXPECT_NEAR(g[k], gs[k], 1e-13) << k;
  // The excluded C-C bond: K_10 = 0.
  std::vector<double> Km(N_ * (N_ + 1) / 2);
  mm_V00(Km.data(), nullptr, nullptr, nullptr, nullptr, m_.system);
  EXPECT_EQ(Km[1 * 2 / 2 + 0], 0.0);
}

}  // namespace
}  // namespace qv
