// The MM fit hooks: selectors bind the doubles the text gave (every block
// form: one type, a pair with its multiplicity, a triple), the keys carry
// the atomic numbers, bad names are reported by position; the group
// derivatives of the serial energy agree at two step sizes, cancel for
// opposite signs on one double, and leave the block as it was.
#include "models/mm/force_field/fit_hooks.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/full_set.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

FitParameter named(const char* name) {
  FitParameter p{};
  p.scale = 1.0;
  std::strncpy(p.name, name, sizeof p.name);
  return p;
}

class FitHooks : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    block_ = test::mm_block(test::kMmFull);
    ASSERT_NE(block_, nullptr);
    mol_ = test::mm_molecule(test::ethane());
  }
};

TEST_F(FitHooks, SelectorsBindTheValuesOfTheText) {
  struct Row {
    const char* name;
    double value;  // as the text gives it
    int32_t keys[4];
  };
  const Row rows[] = {
      {"ea[C]e", -0.5, {6, 6, -1, -1}},
      {"fa[H]r0", 4.0, {1, 1, -1, -1}},
      {"qa[C]c6", 1.3, {6, 6, -1, -1}},
      {"eb[C:1:H]b1", 0.2, {6, 6, 1, 1}},
      {"eb[C:0:H]ae", 0.8, {6, 6, 1, 1}},
      {"eb[C:1:C]o", 2.8, {6, 6, 6, 6}},
      {"cb[C:0:H]o", 3.9, {6, 6, 1, 1}},
  };
  std::vector<FitParameter> p;
  for (const Row& r : rows) p.push_back(named(r.name));
  ASSERT_EQ(mm_ppar(p.data(), block_, static_cast<int>(p.size())), static_cast<int>(p.size()));
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(*p[i].value, rows[i].value) << rows[i].name;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[i].keys[k], rows[i].keys[k]) << rows[i].name << k;
    for (int k = 4; k < 8; ++k) EXPECT_EQ(p[i].keys[k], -1);
  }
  EXPECT_EQ(mm_ppar(p.data(), block_, 0), 0);
  const char* bad[] = {
      "ea[X]e",        // no such type
      "xx[C]e",        // no such block
      "ea[C]zz",       // no such column
      "eb[C:1]b1",     // too few key items
      "eb[C:x:H]b1",   // multiplicity not an integer
      "eb[C:2:H]b1",   // no row with that key
      "eb[C:1:H]mv",   // an integer column
      "eaC]e",         // no bracket
      "ea[C",          // no closing bracket
  };
  for (const char* name : bad) {
    FitParameter q[2] = {named(name), named("ea[C]e")};
    EXPECT_EQ(mm_ppar(q, block_, 2), -1) << name;
    FitParameter r[2] = {named("ea[C]e"), named(name)};
    EXPECT_EQ(mm_ppar(r, block_, 2), -2) << name;
    EXPECT_NE(r[0].value, nullptr);
  }
}

TEST_F(FitHooks, GroupDerivativesOfTheSerialEnergy) {
  FitParameter p[4] = {named("ea[C]e"), named("fa[H]r0"), named("eb[C:1:H]b1"), named("eb[C:1:H]b1")};
  ASSERT_EQ(mm_ppar(p, block_, 4), 4);
  const int32_t signs[4] = {1, 0, 1, -1};
  const int32_t members[4] = {0, 1, 2, 3};
  const int32_t* lists[4] = {members, members + 1, members + 2, members + 4};
  const int32_t groups[3] = {0, 1, 2};
  const int N = mol_->natom, n = 3 * N;
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(block_),
                                    reinterpret_cast<unsigned char*>(block_) + block_->nd);
  auto run = [&](double x, std::vector<double>& dE, std::vector<double>& dG, std::vector<double>& dB) {
    double E = 0, blk[10] = {}, q[8] = {};
    std::vector<double> g(n), dQ(3 * N);
    dE.assign(3, 9.0);
    dG.assign(3 * n, 9.0);
    dB.assign(30, 9.0);
    mm_gpar_1p(&E, g.data(), nullptr, nullptr, blk, nullptr, x, q, nullptr, dE.data(), dG.data(), nullptr, nullptr,
               dB.data(), nullptr, dQ.data(), nullptr, mol_, block_, p, signs, lists, groups, nullptr, nullptr,
               nullptr, 0, 0, 0, 3, 0);
    MmResults out;
    double E1 = 0;
    out.energy = &E1;
    mm_energy_1p(out, nullptr, mol_, block_, 0, 0);
    EXPECT_EQ(E, E1);
  };
  std::vector<double> e1, g1, b1, e2, g2, b2;
  run(1e-3, e1, g1, b1);
  EXPECT_EQ(std::memcmp(before.data(), block_, before.size()), 0) << "block changed";
  run(1e-4, e2, g2, b2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(e2[i], 0.0) << i;
    EXPECT_NEAR(e1[i], e2[i], 1e-6 * (1 + std::abs(e2[i]))) << i;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(g1[i + 3 * k], g2[i + 3 * k], 1e-5) << i << " " << k;
  }
  // The C site energy enters once per C atom.
  EXPECT_NEAR(e2[0], 2.0, 1e-8);
  // Opposite signs on one double: nothing moves.
  EXPECT_EQ(e2[2], 0.0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(b2[2 + 3 * k], 0.0);
}

}  // namespace
}  // namespace qv
