// The DM model in the parametrisation: selectors bound to the doubles they
// name, and the group derivatives of a molecule against the envelope
// theorem (at the relaxed charges dE/du_i = q_i and dE/dw_i = q_i^2/2 for the
// site energy u and hardness w, plus their reference-energy terms).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_fit.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class DmFit : public ::testing::Test {
 protected:
  void SetUp() override {
    test::dm_arena();
    b_ = test::dm_fixture_block();
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    if (b_ != nullptr) arena_free(b_);
  }
  DmData* b_ = nullptr;
};

FitParameter named(const char* s) {
  FitParameter p{};
  p.scale = 1;
  std::strncpy(p.name, s, sizeof p.name);
  return p;
}

TEST_F(DmFit, SelectorsBindTheDoublesTheyName) {
  using namespace dm_slot;
  DmData* b = b_;
  struct Case {
    const char* sel;
    const double* at;
    int z1, z2;
  };
  const Case cases[] = {
      {"ws", &b->ws[0], -1, -1},
      {"wv", &b->wv[0], -1, -1},
      {"aw:2", &b->aw[2], -1, -1},
      {"ab:1", &b->ab[1], -1, -1},
      {"sa:r:7", dm_sa(b, 2) + sa_r, 7, -1},
      {"ea:oo01:6", dm_ea(b, 1) + ea_oo01, 6, -1},
      {"ea:oo11:1", dm_ea(b, 0) + ea_oo11, 1, -1},
      {"ea:h:8", dm_ea(b, 3) + ea_h, 8, -1},
      {"ua:vn2:1", dm_ua(b, 0) + ua_vn2, 1, -1},
      {"oa:wc:6", dm_oa(b, 1) + oa_wc, 6, -1},
      {"va:vs:2:8", dm_va(b, 3) + 3 * va_vs + 1, 8, -1},
      {"za:y:0:7", dm_za(b, 2) + 4 * za_y, 7, -1},
      {"ob:w:6:1:1", dm_ob(b, 1, 0) + 2 * ob_w + 1, 6, 1},
      {"ob:a:1:6", dm_ob(b, 0, 1) + 2 * ob_a, 1, 6},
      {"ob:a:6:1", dm_ob(b, 0, 1) + 2 * ob_a, 6, 1},
      {"eb:o:8:8:1", dm_eb(b, 3, 3) + 2 * eb_o + 1, 8, 8},
      {"ub:u:1:6", dm_ub(b, 0, 1) + ub_u, 1, 6},
      {"ub:u:6:1", dm_ub(b, 1, 0) + ub_u, 6, 1},
      {"qb:c2:3:6:6", dm_qb(b, 1, 1) + qb_c2 + 1, 6, 6},
      {"vb:o:2:6:1", dm_vb(b, 1, 0) + 3 * vb_o + 1, 6, 1},
      {"zb:a:1:O:Hp", dm_zb(b, 4, 1) + 4 * zb_a + 1, 8, 1},
  };
  std::vector<FitParameter> p;
  for (const Case& c : cases) p.push_back(named(c.sel));
  ASSERT_EQ(dm_ppar(p.data(), b, static_cast<int>(p.size())), static_cast<int>(p.size()));
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].value, cases[i].at) << cases[i].sel;
    EXPECT_EQ(p[i].keys[0], cases[i].z1) << cases[i].sel;
    EXPECT_EQ(p[i].keys[1], cases[i].z1) << cases[i].sel;
    EXPECT_EQ(p[i].keys[2], cases[i].z2) << cases[i].sel;
    EXPECT_EQ(p[i].keys[7], -1) << cases[i].sel;
  }
  EXPECT_NE(p[16].value, p[17].value);  // ub pairs are ordered
  // A selector that does not resolve: -1 - its index, even the first.
  for (const char* bad : {"ea:oo011:6", "ea:x:6", "ea:e:9", "va:v:4:8", "za:v:0", "qb:c2:1:6:6", "zb:c:0:O:X",
                          "ob:x:1:6", "aw:3", "xx:1", "ob:a:1"}) {
    FitParameter q[2] = {named("aw:0"), named(bad)};
    EXPECT_EQ(dm_ppar(q, b, 2), -2) << bad;
    EXPECT_EQ(dm_ppar(q + 1, b, 1), -1) << bad;
  }
  EXPECT_EQ(dm_ppar(nullptr, b, 0), 0);
}

TEST_F(DmFit, GroupDerivativesFollowTheEnvelopeTheorem) {
  // Water; group 0 moves the site energy u of O, group 1 the hardness v of
  // H with the sign word +1 and that of O with 0 (against the group).
  std::vector<double> xyz = {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08};
  std::vector<int32_t> Z = {8, 1, 1};
  auto* mol = static_cast<MoleculeBlock*>(memm(nullptr, sizeof(MoleculeBlock), 1));
  std::memset(mol, 0, sizeof(MoleculeBlock));
  int32_t fc[2] = {0, 0};
  mol->natom = 3;
  mol->xyz = xyz.data();
  mol->z = Z.data();
  mol->fragcharge = fc;
  FitParameter p[3] = {named("ua:u:8"), named("ua:v:1"), named("ua:v:8")};
  ASSERT_EQ(dm_ppar(p, b_, 3), 3);
  const int32_t signs[3] = {1, 1, 0};
  const int32_t members[3] = {0, 1, 2};
  const int32_t* lists[3] = {members, members + 1, members + 3};
  const int32_t groups[2] = {0, 1};
  const std::vector<unsigned char> before = test::dm_bytes(b_);
  double E = 0, g[9], blk[10], q[3], dE[2], dQ[6];
  int32_t status = -1;
  dm_gpar_1p(&E, g, nullptr, nullptr, blk, nullptr, 1e-4, q, nullptr, nullptr, nullptr, nullptr, dE, nullptr, nullptr,
             nullptr, nullptr, nullptr, dQ, nullptr, nullptr, nullptr, nullptr, nullptr, &status, mol, nullptr, b_, p,
             signs, lists, groups, nullptr, 2, 0, 0, 0, 0, 0);
  EXPECT_EQ(status, kDmGood);
  EXPECT_EQ(test::dm_bytes(b_), before);  // every parameter restored
  // The relaxed charge shifts q - zcore; the reference terms k u - k^2 v / 2
  // with k the ea code (1 for O, 0 for H).
  const double dO = q[0] - 6, dH1 = q[1] - 1, dH2 = q[2] - 1;
  EXPECT_NEAR(dE[0], dO + 1, 1e-7);
  EXPECT_NEAR(dE[1], 0.5 * (dH1 * dH1 + dH2 * dH2) - (0.5 * dO * dO - 0.5), 1e-7);
  // The charges move with the groups; their sum is fixed.
  EXPECT_NEAR(dQ[0 * 2 + 0] + dQ[1 * 2 + 0] + dQ[2 * 2 + 0], 0, 1e-8);
  EXPECT_LT(dQ[0], 0);  // a higher site energy on O takes charge from it
  // The reference evaluation equals a direct one.
  double E2 = 0;
  dm_energy_1p(&E2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, xyz.data(), Z.data(), nullptr, nullptr, b_, 0, 3, 0, 0, 0);
  EXPECT_EQ(E, E2);
  arena_free(mol);
}

}  // namespace
}  // namespace qv
