// Atomic and pair energy terms: derivatives by coordinates and by the
// overlap sums against central differences, the anharmonic charge function's
// limits, and the reference energies.
#include "models/mm/force_field/pair_energy_terms.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::pair_energy_terms_test {
namespace {

// Every bond shape: C-H peaked with the scaled exponent and coupling with w,
// C-C the stretch, C..H the polynomial exponential with the added cut
// exponential and mv = 0, H..H no "eb" row (core-core screening only).
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
ea { e } C -0.5 H -0.2
fa { s ap op ae ce r0 } C 4.0 1.1 0.3 0.9 1.2 5.0 H 1.0 1.3 0.2 1.1 0.8 4.0
qa { cq q a b u1 u2 u3 } C 0.6 -0.1 1.4 0.3 0.2 0.5 0.1 H 0.3 0.05 1.1 0.2 -0.1 0.4 0
eb { b0 b1 b2 ci cj w a o ce ae mv m }
 C 1 H -0.3 0.2 0 0.05 0.08 0.6 1.5 0.1 0 0 1 3
 C 1 C -0.2 0.4 0 0.03 0.03 0 1.2 2.8 0 0 1 -1
 C 0 H 0.1 -0.2 0.05 0.02 0.01 0 1.1 3.0 0.3 0.8 0 4
ub { c a o } C 1 H 0.05 1.3 2.0 H 1 C -0.04 1.1 2.1 C 0 H 0.02 1.0 3.0
$end
)";
constexpr const char* kSb = "sb { si sj a o k } C 1 H 1.0 0.8 1.5 2.0 1\n";

class PairEnergyTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    std::string text = kSet;
    text.insert(text.find("ub {"), kSb);
    build(text);
    n_.resize(N_);
    for (int i = 0; i < N_; ++i) n_[i] = 0.2 * std::cos(1.7 * i);
  }
  double energy(const double* x, const double* n, double* g, double* H, double* gn = nullptr, double* Xn = nullptr) {
    const MmSystem s = at(x);
    double E = 0;
    if (g) std::fill(g, g + 3 * N_, 0.0);
    mm_E0b(&E, g, H, gn, Xn, n, s);
    return E;
  }
  std::vector<double> n_;
};

TEST_F(PairEnergyTerms, DerivativesMatchDifferences) {
  const int K = 3 * N_;
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K), H(K * (K + 1) / 2, 0.0), gn(N_, 0.0), Xn(K * N_, 0.0);
  energy(x.data(), n_.data(), g.data(), H.data(), gn.data(), Xn.data());
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, gp(K), gm(K);
    p[k] += h;
    m[k] -= h;
    const double ep = energy(p.data(), n_.data(), gp.data(), nullptr), em = energy(m.data(), n_.data(), gm.data(), nullptr);
    EXPECT_NEAR(g[k], (ep - em) / (2 * h), 1e-8) << k;
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
  }
  // By the overlap sums: gn, and Xn the mixed derivatives.
  for (int a = 0; a < N_; ++a) {
    std::vector<double> np = n_, nm = n_, gp(K), gm(K);
    np[a] += h;
    nm[a] -= h;
    const double ep = energy(x.data(), np.data(), gp.data(), nullptr), em = energy(x.data(), nm.data(), gm.data(), nullptr);
    EXPECT_NEAR(gn[a], (ep - em) / (2 * h), 1e-8) << a;
    for (int k = 0; k < K; ++k) EXPECT_NEAR(Xn[k * N_ + a], (gp[k] - gm[k]) / (2 * h), 1e-7) << k << " " << a;
  }
  for (int c = 0; c < 3; ++c) {
    double t = 0;
    for (int i = 0; i < N_; ++i) t += g[3 * i + c];
    EXPECT_NEAR(t, 0.0, 1e-12);
  }
}

TEST_F(PairEnergyTerms, AnharmonicChargeFunction) {
  double F[3];
  mm_f3q(F, 2, 0.3, 0.5, 1e-6);
  EXPECT_NEAR(F[0], 1e-6 * 0.027 / 6, 1e-15);
  mm_f3q(F, 2, 0.0, 0.5, 0.2);
  EXPECT_EQ(F[0], 0.0);
  EXPECT_EQ(F[1], 0.0);
  EXPECT_EQ(F[2], 0.0);
  for (const double q : {-0.8, 0.01, 0.7}) {
    double p[3], m[3];
    const double h = 1e-5;
    mm_f3q(F, 2, q, 0.5, 0.9);
    mm_f3q(p, 1, q + h, 0.5, 0.9);
    mm_f3q(m, 1, q - h, 0.5, 0.9);
    EXPECT_NEAR(F[1], (p[0] - m[0]) / (2 * h), 1e-9) << q;
    EXPECT_NEAR(F[2], (p[1] - m[1]) / (2 * h), 1e-9) << q;
  }
  // The atomic terms: "ea" e less the charge energy at q0 (C also F(q0)).
  double E = 0;
  const int32_t types[2] = {0, 1};
  mm_E0a(&E, types, block_, 2);
  mm_f3q(F, 0, -0.1, 0.5, 0.1);
  EXPECT_NEAR(E, -0.5 - (0.2 * -0.1 + 0.5 * 0.01 / 2 + F[0]) - 0.2 - (-0.1 * 0.05 + 0.4 * 0.0025 / 2), 1e-15);
  // mm_Eq: only atoms with u3 != 0.
  double Eq = 0, v[2] = {}, hq[2] = {};
  const double q[2] = {0.4, 0.4};
  mm_Eq(&Eq, v, hq, q, types, block_, 2);
  mm_f3q(F, 2, 0.4, 0.5, 0.1);
  EXPECT_EQ(Eq, F[0]);
  EXPECT_EQ(v[0], F[1]);
  EXPECT_EQ(hq[0], F[2] / 2);
  EXPECT_EQ(v[1], 0.0);
}

}  // namespace
}  // namespace qv::pair_energy_terms_test
