// Three-body terms: serial angle energies against central differences, the
// weights of the overlap- and charge-linear series, and the distributed
// first-order terms against the serial ones and against differences.
#include "models/mm/force_field/three_body_terms.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/pair_energy_terms.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::three_body_terms_test {
namespace {

constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
ea { e } C -0.5 H -0.2
fa { s ap op ae ce r0 } C 4.0 1.1 0.3 0.9 1.2 5.0 H 1.0 1.3 0.2 1.1 0.8 4.0
qa { cq q a b u1 u2 u3 } C 0.6 -0.1 1.4 0.3 0.2 0.5 0 H 0.3 0.05 1.1 0.2 -0.1 0.4 0
eb { b0 b1 b2 ci cj w a o ce ae mv m }
 C 1 H -0.3 0.2 0 0.05 0.08 0 1.5 0.1 0 0 1 3
 C 1 C -0.2 0.4 0 0.03 0.03 0 1.2 2.8 0 0 1 -1
ub { c a o } C 1 H 0.05 1.3 2.0 H 1 C -0.04 1.1 2.1 C 0 H 0.02 1.0 3.0
cb { a o m } C 1 H 1.3 2.0 2 C 1 C 1.1 2.9 0 C 0 H 1.0 3.9 2 H 1 C 0.9 2.1 2
ec { c0 c1 c2 c3 m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0
 H 1 C 1 C 0.04 -0.02 0.01 0.02 -1
 H 0 C 1 H 0.01 0.02 0.03 -0.01 0
uc { c0 c1 c2 c3 da db m } H 1 C 1 C 0.03 0.01 0.02 -0.01 0.7 0.4 0 H 0 C 1 H 0.01 0.01 0 0 1 1 0
usc { c0 c1 c2 c3 da db m } H 1 C 1 H 0.02 -0.01 0.01 0.01 0.5 -0.3 0
$end
)";

class ThreeBodyTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
  }
};

TEST_F(ThreeBodyTerms, SerialAnglesMatchDifferences) {
  const int K = 3 * N_;
  auto energy = [&](const double* x, double* g, double* H) {
    const MmSystem s = at(x);
    double E = 0;
    if (g) std::fill(g, g + K, 0.0);
    mm_E0c(&E, g, H, s);
    return E;
  };
  EXPECT_NE(test::check_energy_derivatives(energy, std::vector<double>(mol_->xyz, mol_->xyz + K), 1e-8, 1e-6), 0.0);
}

TEST_F(ThreeBodyTerms, DistributedTermsMatchSerialOnesAndDifferences) {
  const int K = 3 * N_;
  std::vector<double> n(N_), q(N_);
  for (int i = 0; i < N_; ++i) {
    n[i] = 0.3 * std::sin(i + 0.5);
    q[i] = 0.2 * std::cos(2.0 * i);
  }
  // Phi = E + n . gn + q . v at fixed n and q.
  auto phi = [&](const double* x, double* g, double* Eout) {
    const MmSystem s = at(x);
    double E = 0;
    std::vector<double> gn(N_, 0.0), v(N_, 0.0), gl(K, 0.0);
    mm_E0(&E, g ? g : gl.data(), gn.data(), v.data(), n.data(), q.data(), s);
    if (Eout) *Eout = E;
    double f = E;
    for (int i = 0; i < N_; ++i) f += n[i] * gn[i] + q[i] * v[i];
    return f;
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K, 0.0);
  double E = 0;
  phi(x.data(), g.data(), &E);
  // The energy part: the serial atomic, pair (no coupling) and angle terms.
  double Es = 0;
  mm_E0a(&Es, m_.system.atom_type, block_, N_);
  for (int A = 0; A < N_; ++A)
    mm_pairs(m_.system, A, [&](int B, int v) {
      mm_pair_terms(&Es, nullptr, nullptr, nullptr, nullptr, n.data(), m_.system, A, B, v, false);
    });
  mm_E0c(&Es, nullptr, nullptr, m_.system);
  EXPECT_NEAR(E, Es, 1e-13);
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x;
    p[k] += h;
    m[k] -= h;
    EXPECT_NEAR(g[k], (phi(p.data(), nullptr, nullptr) - phi(m.data(), nullptr, nullptr)) / (2 * h), 1e-8) << k;
  }
}

TEST_F(ThreeBodyTerms, LinearSeriesWeights) {
  // da = 0: all to the centre; da = 1, db = 0: 1 to each end; da = db = 1:
  // +1 to the arm playing the key's first outer type, -1 to the other.
  block_ = test::mm_block("$mmdata\nta 6 C 1 H 8 O\nfa { r0 } C 5 H 4 O 4\nqa { q } C 0 H 0 O 0\n"
                          "cb { a } C 1 H 1 C 1 O 1\n"
                          "uc { c0 da db m } H 1 C 1 O 0.1 1 1 -1\n$end\n");
  mol_ = test::mm_molecule({{6, 0, 0, 0, "C", {1, 2}}, {1, 2.0, 0, 0, "H", {0}}, {8, -0.6, 2.1, 0, "O", {0}}});
  mm_setup(&m_, mol_, block_, 0);
  int seen = 0;
  mm_angles(m_.system, 0, [&](const MmAngle& a) {
    const int r = block_->index[mmb::uc][a.slot];
    ASSERT_GE(r, 0);
    double wC, wY, wX;
    mm_angle_weights(&wC, &wY, &wX, mmb::uc, r, a, m_.system);
    EXPECT_EQ(wC, 0.0);
    const double wH = a.Y == 1 ? wY : wX, wO = a.Y == 1 ? wX : wY;
    EXPECT_EQ(wH, 1.0);
    EXPECT_EQ(wO, -1.0);
    ++seen;
  });
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace qv::three_body_terms_test
