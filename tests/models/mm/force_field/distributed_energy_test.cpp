// The distributed energy against the serial one on a set of the terms both
// compute (charges with distance-only transfers, permanent multipoles from
// the overlap sums, induced dipoles, dispersion, pair, charge-linear and
// angle terms), its gradient against central differences of its energy,
// and its invariance under translation and rotation.
#include "models/mm/force_field/distributed_energy.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/serial_energy.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// Test values, not physical: the rows of the full test set that the
// distributed path reads, with unit overlap weights and no coupling of the
// pair terms to the overlap sums.
constexpr const char* kShared = R"($mmdata
# test values, not physical
ta 6 @C = C 1 @H = H
ea { e } C -0.5 H -0.2
fa { s ap op ae ce r0 } C 4.0 1.1 0.3 0.9 1.2 5.0 H 1.0 1.3 0.2 1.1 0.8 4.0
qa { cq q a b c6 u1 u2 m6 }
 C 0.6 -0.1 2.5 0.3 1.3 0.2 0.5 1
 H 0.3 0.05 2.3 0.2 0.7 -0.1 0.4 1
pa { a1 a2 a3 a10 a1l v1 v2 v3 h b L L1 nh }
 C 2.4 2.6 2.8 2.5 2.6 0.7 0.9 1.1 3.0 2.5 2 1 2
 H 2.2 2.4 2.6 2.3 2.4 0.5 0.6 0.7 1.5 0 1 1 1
eb { b0 b1 b2 a o ce ae mv m }
 C 1 H -0.3 0.2 0 0.6 1.5 0 0 1 3
 C 1 C -0.2 0.4 0 1.2 2.8 0 0 1 -1
 C 0 H 0.1 -0.2 0.05 1.1 3.0 0.3 0.8 1 4
qb { qb q a o k } C 1 H 0.01 0.12 1.5 2.0 1 C 1 C 0 0.05 1.2 2.8 2 C 0 H 0 0.03 1.1 3.0 3
sb { si sj a o k } C 1 H 1.0 1.0 1.5 2.0 1 C 1 C 1.0 1.0 1.2 2.8 0 C 0 H 1.0 1.0 1.1 3.0 1
ub { c c2 a o } C 1 H 0.05 0.1 1.3 2.0 H 1 C -0.04 -0.05 1.1 2.1 C 0 H 0.02 0.02 1.0 3.0
pb { c1 c2 c3 c1i c2i c3i a o k }
 C 1 H 0.2 -0.1 0.05 0.03 0.02 -0.01 1.2 2.1 0
 H 1 C 0.3 0 0 0.05 0 0 0 0 1
 C 1 C 0.1 0.05 -0.02 0.02 0.01 0.01 1.1 2.9 0
 C 0 H 0.05 0.02 0.01 0.01 0 0 1.0 3.8 0
vb { c1 c2 c3 a o k } C 1 H 0.03 -0.02 0.01 1.2 2.0 0 H 1 C 0.04 0 0 0 0 1
cb { a o m } C 1 H 1.3 2.0 2 C 1 C 1.1 2.9 0 C 0 H 1.0 3.9 2
ec { c0 c1 c2 c3 m }
 H 1 C 1 H 0.02 0.01 -0.03 0.01 0
 H 1 C 1 C 0.04 -0.02 0.01 0.02 -1
 H 0 C 1 H 0.01 0.02 0.03 -0.01 0
uc { c0 c1 c2 c3 da db m } H 1 C 1 C 0.03 0.01 0.02 -0.01 0.7 0.4 0 H 0 C 1 H 0.01 0.01 0 0 1 1 0
usc { c0 c1 c2 c3 da db m } H 1 C 1 H 0.02 -0.01 0.01 0.01 0.5 0 0
$end
)";

// The same with octupoles on the carbons: the all-pairs sum then reaches
// degree 4 in its potentials.
std::string with_octupoles() {
  std::string t = kShared;
  t.replace(t.find("3.0 2.5 2 1 2"), 13, "3.0 2.5 3 1 2");
  return t;
}

// Without "ea" rows: no reference energies on either path.
std::string without_ea() {
  std::string t = kShared;
  t.erase(t.find("ea { e }"), std::string("ea { e } C -0.5 H -0.2\n").size());
  return t;
}

// Two ethanes 7 bohr apart (the second turned), so that most pairs are
// beyond every cut-off and meet only in the all-pairs sum.
std::vector<test::MmAtom> two_ethanes() {
  std::vector<test::MmAtom> a = test::ethane(), b = test::ethane();
  for (auto& t : b) {
    const double x = t.x, y = t.y;
    t.x = -y + 1.1;
    t.y = x + 7.0;
    t.zc += 0.6;
    for (int& k : t.bonds) k += 8;
  }
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class DistributedEnergy : public test::MmSystemTest {
 protected:
  void use(const std::string& text) {
    block_ = test::mm_block(text);
    ASSERT_NE(block_, nullptr);
    mol_ = test::mm_molecule(two_ethanes());
  }
  // The energy at coordinates x, gradient and dipole when given.
  double energy(const double* x, double* g = nullptr, double* d = nullptr) {
    const int K = 3 * mol_->natom;
    std::vector<double> keep(mol_->xyz, mol_->xyz + K), gl(K);
    std::copy(x, x + K, mol_->xyz);
    double E = 0, dl[3];
    mm_energy(&E, d ? d : dl, g ? g : gl.data(), mol_, block_);
    std::copy(keep.begin(), keep.end(), mol_->xyz);
    return E;
  }
};

TEST_F(DistributedEnergy, EqualsTheSerialEnergyOnTheSharedTerms) {
  std::vector<double> energies;
  for (const std::string& text : {std::string(kShared), with_octupoles(), without_ea()}) {
    use(text);
    const int K = 3 * mol_->natom;
    std::vector<double> g(K), gs(K);
    double d[3], ds[3], Es = 0;
    const double E = energy(mol_->xyz, g.data(), d);
    MmResults out;
    out.energy = &Es;
    out.gradient = gs.data();
    out.dipole = ds;
    mm_energy_1p(out, nullptr, mol_, block_, 0, 0);
    EXPECT_NEAR(E, Es, 1e-11);
    EXPECT_GT(std::fabs(E), 1e-2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(d[c], ds[c], 1e-11) << c;
    for (int k = 0; k < K; ++k) EXPECT_NEAR(g[k], gs[k], 1e-10) << k;
    energies.push_back(E);
  }
  // The "ea" rows add their e once per atom: 4 carbons, 12 hydrogens.
  EXPECT_NEAR(energies[0] - energies[2], 4 * -0.5 + 12 * -0.2, 1e-12);
}

TEST_F(DistributedEnergy, GradientMatchesDifferences) {
  use(with_octupoles());
  const int K = 3 * mol_->natom;
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K);
  const double E = energy(x.data(), g.data());
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x;
    p[k] += h;
    m[k] -= h;
    EXPECT_NEAR(g[k], (energy(p.data()) - energy(m.data())) / (2 * h), 1e-8) << k;
  }
  // A rotation and a translation leave the energy as it was; the rotation
  // turns the dipole with the molecule.
  double d[3], dr[3];
  energy(x.data(), nullptr, d);
  std::vector<double> y = x;
  const double c = std::cos(0.7), s = std::sin(0.7);
  for (int i = 0; i < mol_->natom; ++i) {
    const double a = x[3 * i], b = x[3 * i + 1];
    y[3 * i] = c * a - s * b;
    y[3 * i + 1] = s * a + c * b;
  }
  EXPECT_NEAR(energy(y.data(), nullptr, dr), E, 1e-11);
  EXPECT_NEAR(dr[0], c * d[0] - s * d[1], 1e-11);
  EXPECT_NEAR(dr[1], s * d[0] + c * d[1], 1e-11);
  EXPECT_NEAR(dr[2], d[2], 1e-11);
  for (int i = 0; i < mol_->natom; ++i) {
    y[3 * i] += 0.3;
    y[3 * i + 1] -= 1.1;
    y[3 * i + 2] += 0.4;
  }
  EXPECT_NEAR(energy(y.data()), E, 1e-11);
}

}  // namespace
}  // namespace qv
