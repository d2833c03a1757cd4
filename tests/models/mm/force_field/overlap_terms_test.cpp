// Overlap sums: Jacobians, gradient and Hessian of the backward pass against
// central differences, sums over atoms, the distributed form against the
// serial one, and weights that follow the types, not the numbering.
#include "models/mm/force_field/overlap_terms.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// Weights si, sj of the C-H and C..H rows as arguments: 1 for the unit case.
std::string set(double si, double sj) {
  const std::string w = " " + std::to_string(si) + " " + std::to_string(sj) + " ";
  return "$mmdata\nta 6 @C = C 1 @H = H\nfa { s r0 } C 4.0 5.0 H 1.0 4.0\nqa { q } C 0 H 0\n"
         "sb { si sj a o k }\n"
         " C 1 H" + w + "1.5 2.0 1\n"
         " C 1 C" + w + "1.2 2.8 2\n"
         " C 0 H" + w + "1.1 3.0 3\n"
         " H 0 H" + w + "1.0 3.5 0\n$end\n";
}

class OverlapTerms : public test::MmSystemTest {
 protected:
  // n and s at the molecule's coordinates (or at x).
  void sums(std::vector<double>& n, std::vector<double>& s, const double* x = nullptr) {
    const MmSystem sys = at(x);
    n.assign(N_, 0);
    s.assign(N_, 0);
    mm_Oa(n.data(), sys.atom_type, block_, N_);
    mm_Ob(n.data(), s.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, sys);
  }
};

TEST_F(OverlapTerms, PairsOfEthane) {
  build(set(1.0, 0.8), test::ethane());
  const MmSystem& s = m_.system;
  // Seven bonds from both ends; near pairs: 6 geminal H..H, 6 vicinal C..H,
  // the vicinal H..H beyond their 4-bohr cut-off.
  EXPECT_EQ(s.bond_start[N_], 14);
  int near = 0;
  for (int i = 0; i < N_; ++i)
    for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e) near += s.near_atom[e] < i;
  EXPECT_EQ(near, 12);
  std::vector<double> n, sq;
  sums(n, sq);
  // Each hydrogen: -1, 0.8 f(C-H), two geminal H..H counted as the constant
  // weight (0.8 for the second atom of the H..H key), one vicinal C..H.
  EXPECT_GT(n[2], 0.8 * 0.9 - 1 + 2 * 0.8);
  EXPECT_LT(n[2], 0.8 - 1 + 2 * 0.8 + 0.8 + 0.2);
}

TEST_F(OverlapTerms, DerivativesMatchDifferences) {
  build(set(1.0, 0.8), test::ethane());
  const int K = 3 * N_;
  std::vector<double> n, sq, dn(K * N_), ds(K * N_);
  std::vector<double> nn(N_), ss(N_);
  mm_Ob(nn.data(), ss.data(), dn.data(), ds.data(), nullptr, nullptr, nullptr, nullptr, m_.system);
  std::vector<double> gn(N_), gs(N_);
  for (int i = 0; i < N_; ++i) {
    gn[i] = 0.3 + 0.1 * i;
    gs[i] = -0.2 + 0.07 * i;
  }
  auto energy = [&](const double* x) {
    std::vector<double> a, b;
    sums(a, b, x);
    double e = 0;
    for (int i = 0; i < N_; ++i) e += gn[i] * a[i] + gs[i] * b[i];
    return e;
  };
  auto gradient = [&](const double* x, double* g) {
    const MmSystem sys = at(x);
    std::fill(g, g + K, 0.0);
    mm_Ob(nullptr, nullptr, nullptr, nullptr, g, nullptr, gn.data(), gs.data(), sys);
  };
  std::vector<double> g(K), H(K * (K + 1) / 2, 0.0);
  mm_Ob(nullptr, nullptr, nullptr, nullptr, g.data(), H.data(), gn.data(), gs.data(), m_.system);
  const double h = 1e-4;
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, q = x;
    p[k] += h;
    q[k] -= h;
    std::vector<double> np, sp, nq, sq2;
    sums(np, sp, p.data());
    sums(nq, sq2, q.data());
    for (int i = 0; i < N_; ++i) {
      EXPECT_NEAR(dn[k * N_ + i], (np[i] - nq[i]) / (2 * h), 1e-7) << k << " " << i;
      EXPECT_NEAR(ds[k * N_ + i], (sp[i] - sq2[i]) / (2 * h), 1e-7) << k << " " << i;
    }
    EXPECT_NEAR(g[k], (energy(p.data()) - energy(q.data())) / (2 * h), 1e-7) << k;
    std::vector<double> gp(K), gq(K);
    gradient(p.data(), gp.data());
    gradient(q.data(), gq.data());
    test::expect_hessian_row(H.data(), k, gp.data(), gq.data(), K, h, 1e-6);
  }
  // Translation: the gradient sums to zero component by component.
  for (int c = 0; c < 3; ++c) {
    double t = 0;
    for (int i = 0; i < N_; ++i) t += g[3 * i + c];
    EXPECT_NEAR(t, 0.0, 1e-13);
  }
}

TEST_F(OverlapTerms, DistributedFormEqualsTheSerialOneWithUnitWeights) {
  build(set(1.0, 1.0), test::ethane());
  std::vector<double> n, sq, nd(N_), gn(N_), g(3 * N_, 0.0), gd(3 * N_, 0.0);
  sums(n, sq);
  mm_O(nd.data(), nullptr, nullptr, m_.system);
  for (int i = 0; i < N_; ++i) EXPECT_NEAR(nd[i], n[i], 1e-14) << i;
  for (int i = 0; i < N_; ++i) gn[i] = 0.5 - 0.1 * i;
  const std::vector<double> zero(N_, 0.0);
  mm_Ob(nullptr, nullptr, nullptr, nullptr, g.data(), nullptr, gn.data(), zero.data(), m_.system);
  mm_O(nullptr, gn.data(), gd.data(), m_.system);
  for (int k = 0; k < 3 * N_; ++k) EXPECT_NEAR(gd[k], g[k], 1e-14) << k;
}

TEST_F(OverlapTerms, WeightsFollowTypesNotNumbering) {
  // Renumber: the first hydrogen becomes atom 0. Its sum must not change.
  std::vector<test::MmAtom> atoms = test::ethane();
  std::vector<test::MmAtom> moved = {atoms[2], atoms[0], atoms[1], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7]};
  const int where[8] = {1, 2, 0, 3, 4, 5, 6, 7};  // old atom -> new atom
  for (auto& a : moved)
    for (int& b : a.bonds) b = where[b];
  build(set(1.0, 0.8), atoms);
  std::vector<double> n0, s0;
  sums(n0, s0);
  build(set(1.0, 0.8), moved);
  std::vector<double> n1, s1;
  sums(n1, s1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(n1[where[i]], n0[i], 1e-14) << i;
    EXPECT_NEAR(s1[where[i]], s0[i], 1e-14) << i;
  }
}

}  // namespace
}  // namespace qv
