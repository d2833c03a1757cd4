// The BM fit interface: which selectors bind, the central differences over
// tied records (against the element counts the reference energies multiply
// and against differences taken here at the documented step), and that the
// block is left as it was found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/bm/bm_energy.hpp"
#include "models/bm/bm_fit.hpp"
#include "models/bm/bm_harness.hpp"

namespace qv {
namespace {

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1;
  std::strncpy(p.name, name, sizeof p.name - 1);
  return p;
}

class Fit : public test::BmBlockTest {
 protected:
  void SetUp() override {
    test::BmBlockTest::SetUp();
    const test::BmMolecule m = test::bm_small_molecule();
    R = m.R;
    Z.assign(m.Z.begin(), m.Z.end());
    mol.natom = static_cast<int32_t>(Z.size());
    mol.z = Z.data();
    mol.xyz = R.data();
    mol.fragcharge = charge;
  }
  double energy() {
    double E;
    bm_energy_1p(&E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R.data(), Z.data(), B, charge[0],
                 mol.natom, 0);
    return E;
  }
  std::vector<double> R;
  std::vector<int32_t> Z;
  int32_t charge[2] = {0, 0};
  MoleculeBlock mol{};
};

TEST_F(Fit, OnlyReferenceEnergySelectorsBind) {
  struct Case {
    const char* name;
    bool binds;
  } cases[] = {{"ea:e:6", true},  {"ea:e:1", true},  {"ea:e:7", false}, {"ea:x:6", false}, {"ea:ee:6", false},
               {"eb:e:6", false}, {"ea:e:", false},  {"ea::6", false},  {"ua:e:6", false}, {"e", false}};
  for (const Case& c : cases) {
    FitParameter p = named(c.name);
    const int r = bm_ppar(&p, B, 1);
    EXPECT_EQ(r, c.binds ? 1 : 0) << c.name;
    if (!c.binds) continue;
    int Zs = 0;
    std::sscanf(c.name, "ea:e:%d", &Zs);
    EXPECT_EQ(p.value, bm_ea(B, bm_iq(B, Zs))) << c.name;
    const int32_t keys[8] = {Zs, Zs, -1, -1, -1, -1, -1, -1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(p.keys[k], keys[k]) << c.name;
    EXPECT_EQ(p.scale, 1.0);
  }
  // The first failing record k is reported as -k, the first one too.
  FitParameter list[3] = {named("ea:e:6"), named("ea:e:8"), named("ea:q:1")};
  EXPECT_EQ(bm_ppar(list, B, 3), -2);
  FitParameter first[2] = {named("ea:e:9"), named("ea:e:6")};
  EXPECT_EQ(bm_ppar(first, B, 2), 0);
}

// Columns: C alone, H tied to O with the opposite sign, and an empty column.
// E holds ea[0] once per atom, so the derivatives are element counts.
TEST_F(Fit, ColumnsMoveTiedRecordsTogether) {
  FitParameter p[3] = {named("ea:e:6"), named("ea:e:1"), named("ea:e:8")};
  ASSERT_EQ(bm_ppar(p, B, 3), 3);
  const int32_t signs[3] = {1, 2, -2};
  const int32_t area[3] = {0, 1, 2};
  const int32_t* lists[4] = {area, area + 1, area + 3, area + 3};
  const int32_t groups[3] = {0, 1, 2};
  const int n = mol.natom, G = 3, V = 3 * n * (3 * n + 1) / 2;
  std::vector<double> g(3 * n), H(V), X(9 * n), blk(10), dE(G), dG(3 * n * G), dH(V * G), dX(9 * n * G), dB(10 * G);
  std::vector<char> before(B->size);
  std::memcpy(before.data(), B, before.size());
  double E;
  bm_gpar_1p(&E, g.data(), X.data(), H.data(), blk.data(), nullptr, 1e-4, nullptr, dE.data(), dG.data(), dX.data(),
             dH.data(), dB.data(), nullptr, nullptr, &mol, B, p, signs, lists, groups, 0, G, 0);
  EXPECT_EQ(std::memcmp(before.data(), B, before.size()), 0);
  EXPECT_DOUBLE_EQ(E, energy());
  // Two C; three H up against one O.
  EXPECT_NEAR(dE[0], 2.0, 1e-8);
  EXPECT_NEAR(dE[1], 3.0 - 1.0, 1e-8);
  EXPECT_EQ(dE[2], 0.0);
  for (double v : dG) EXPECT_NEAR(v, 0.0, 1e-8);
  for (double v : dH) EXPECT_NEAR(v, 0.0, 1e-7);
  for (double v : dX) EXPECT_EQ(v, 0.0);
  for (double v : dB) EXPECT_EQ(v, 0.0);
  for (double v : blk) EXPECT_EQ(v, 0.0);
}

// A nonlinear value bound by hand shows the step: x itself below 1 in
// magnitude, x times the largest bound magnitude above.
TEST_F(Fit, StepScalesWithTheLargestBoundValue) {
  const double x = 0.3;
  for (double start : {0.7, 3.5}) {
    double* v = bm_ua(B, bm_iq(B, 1)) + 3;
    *v = start;
    FitParameter p = named("hand");
    p.value = v;
    const int32_t signs[1] = {1}, area[1] = {0}, groups[1] = {0};
    const int32_t* lists[2] = {area, area + 1};
    double E, dE;
    std::vector<double> g(3 * mol.natom), dG(3 * mol.natom);
    bm_gpar_1p(&E, g.data(), nullptr, nullptr, nullptr, nullptr, x, nullptr, &dE, dG.data(), nullptr, nullptr,
               nullptr, nullptr, nullptr, &mol, B, &p, signs, lists, groups, 0, 1, 0);
    EXPECT_EQ(*v, start);
    auto central = [&](double h) {
      *v = start + h;
      const double Ep = energy();
      *v = start - h;
      const double Em = energy();
      *v = start;
      return (Ep - Em) * 0.5 / h;
    };
    const double right = central(x * std::max(1.0, std::fabs(start)));
    const double wrong = central(start > 1 ? x : 2 * x);
    EXPECT_NEAR(dE, right, 1e-12 * std::max(1.0, std::fabs(right))) << start;
    EXPECT_GT(std::fabs(right - wrong), 1e-9) << start;
  }
}

}  // namespace
}  // namespace qv
