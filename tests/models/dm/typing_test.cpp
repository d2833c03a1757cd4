// Bond graph and atom typing: the environment codes of water at depth 1
// and 2 worked out by hand, strict bond lengths, pattern order, atoms
// renumbered, untyped atoms and depth 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class DmTyping : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// Water, bohr: O, H, H (0.96 angstrom, 104.5 degrees).
constexpr double kWater[9] = {0, 0, 0, 1.4305, 1.1075, 0, -1.4305, 1.1075, 0};
constexpr int32_t kWaterZ[3] = {8, 1, 1};

std::vector<int32_t> sorted_codes(const int32_t* Z, const int32_t* bonds, int centre, int n, int depth) {
  std::vector<int32_t> c(n + 1), tmp(n + 1);
  const int m = dm_cbnn(c.data(), Z, bonds, centre, n, depth);
  nsort(c.data(), tmp.data(), m);
  c.resize(m + 1);
  return c;
}

std::vector<int32_t> bonds_of(const double* xyz, const int32_t* Z, const DmData* b, int n) {
  std::vector<int32_t> el(n), bonds(n * n, -1);
  EXPECT_EQ(dm_num(el.data(), nullptr, nullptr, Z, b, n), 0);
  dm_kb(bonds.data(), el.data(), xyz, b->rb, n);
  return bonds;
}

TEST_F(DmTyping, WaterEnvironments) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const std::vector<int32_t> bonds = bonds_of(kWater, kWaterZ, b, 3);
  EXPECT_EQ(bonds, (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 1, 0, 0}));
  const int32_t H1 = dm_code(1, 1, 1, 0, 0);
  EXPECT_EQ(sorted_codes(kWaterZ, bonds.data(), 0, 3, 1),
            (std::vector<int32_t>{dm_code(8, 0, 0, 0, 2), H1, H1, kDmCodeEnd}));
  EXPECT_EQ(sorted_codes(kWaterZ, bonds.data(), 1, 3, 1),
            (std::vector<int32_t>{dm_code(1, 0, 0, 0, 1), dm_code(8, 1, 1, 0, 0), kDmCodeEnd}));
  // Depth 2 reaches the other hydrogen through the oxygen.
  EXPECT_EQ(sorted_codes(kWaterZ, bonds.data(), 1, 3, 2),
            (std::vector<int32_t>{dm_code(1, 0, 0, 0, 1), dm_code(8, 1, 1, 0, 1), dm_code(1, 2, 1, 0, 0), kDmCodeEnd}));
  // Depth 0: the neighbours count as bonds to the previous shell; a
  // negative depth leaves the bare centre.
  EXPECT_EQ(sorted_codes(kWaterZ, bonds.data(), 0, 3, 0), (std::vector<int32_t>{dm_code(8, 0, 2, 0, 0), kDmCodeEnd}));
  EXPECT_EQ(sorted_codes(kWaterZ, bonds.data(), 0, 3, -1), (std::vector<int32_t>{dm_code(8, 0, 0, 0, 0), kDmCodeEnd}));
  int32_t types[3];
  EXPECT_EQ(dm_ka(types, kWaterZ, bonds.data(), b, 3), 0);
  EXPECT_EQ(types[0], dm_iqs(b, "O", 0));
  EXPECT_EQ(types[1], dm_iqs(b, "Hp", 0));
  EXPECT_EQ(types[2], dm_iqs(b, "Hp", 0));
  arena_free(b);
}

TEST_F(DmTyping, BondsAreStrictlyShorterThanTheirLength) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const double r = b->rb[dm_pair(0, 0)];
  const int32_t Z[2] = {1, 1};
  const double at[6] = {0, 0, 0, r, 0, 0};
  EXPECT_EQ(bonds_of(at, Z, b, 2)[1], 0);
  const double in[6] = {0, 0, 0, r * (1 - 1e-12), 0, 0};
  EXPECT_EQ(bonds_of(in, Z, b, 2)[1], 1);
  // A pair of zero bond length is never bonded.
  b->rb[dm_pair(0, 0)] = 0;
  const double close[6] = {0, 0, 0, 0.01, 0, 0};
  EXPECT_EQ(bonds_of(close, Z, b, 2)[1], 0);
  // Isolated atoms match the patterns without neighbours.
  int32_t types[2];
  const std::vector<int32_t> none = bonds_of(close, Z, b, 2);
  EXPECT_EQ(dm_ka(types, Z, none.data(), b, 2), 0);
  EXPECT_EQ(types[0], dm_iqs(b, "H", 0));
  arena_free(b);
}

TEST_F(DmTyping, RenumberedAtomsCarryTheirTypes) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  // Water beside methane, 12 bohr apart.
  const std::vector<double> xyz = {0,       0,       0,       1.4305, 1.1075, 0,       -1.4305, 1.1075, 0,
                                   12,      0,       0,       13.19,  1.19,   1.19,    10.81,   -1.19,  1.19,
                                   10.81,   1.19,    -1.19,   13.19,  -1.19,  -1.19};
  const std::vector<int32_t> Z = {8, 1, 1, 6, 1, 1, 1, 1};
  const int n = 8;
  std::vector<int32_t> types(n);
  std::vector<int32_t> bonds = bonds_of(xyz.data(), Z.data(), b, n);
  ASSERT_EQ(dm_ka(types.data(), Z.data(), bonds.data(), b, n), 0);
  EXPECT_EQ(types, (std::vector<int32_t>{4, 1, 1, 2, 0, 0, 0, 0}));
  const int perm[n] = {5, 2, 7, 0, 3, 6, 1, 4};  // new atom k is old atom perm[k]
  std::vector<double> px(3 * n);
  std::vector<int32_t> pz(n), pt(n);
  for (int k = 0; k < n; ++k) {
    pz[k] = Z[perm[k]];
    for (int c = 0; c < 3; ++c) px[3 * k + c] = xyz[3 * perm[k] + c];
  }
  bonds = bonds_of(px.data(), pz.data(), b, n);
  ASSERT_EQ(dm_ka(pt.data(), pz.data(), bonds.data(), b, n), 0);
  for (int k = 0; k < n; ++k) EXPECT_EQ(pt[k], types[perm[k]]) << k;
  arena_free(b);
}

TEST_F(DmTyping, PatternsMatchInTheirSortedOrderOnly) {
  // A carbon bonded to one H and one O: its sorted list has the H first.
  const char* text =
      "$dmdata m 0 3 2 1 2 6 n 1 1 0 1 1 1 n 6 4 1 4 2 2 n 8 6 1 4 2 2 t 6 C t 6 Cx"
      " ra 1 1.5 ra 6 3.6 ra 8 3.1"
      " k 6 Cx 2 8 1 1 0 0 1 1 1 0 0 k 6 C 2 1 1 1 0 0 8 1 1 0 0 $end";
  DmData* b = test::dm_read_text(text);
  ASSERT_NE(b, nullptr);
  const double xyz[9] = {0, 0, 0, 2.0, 0, 0, -2.2, 0.3, 0};
  const int32_t Z[3] = {6, 1, 8};
  const std::vector<int32_t> bonds = bonds_of(xyz, Z, b, 3);
  int32_t types[3];
  testing::internal::CaptureStdout();
  const int untyped = dm_ka(types, Z, bonds.data(), b, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(types[0], 0);  // C, not the pattern listed out of order
  // H and O have no pattern: each is listed with its sorted codes.
  EXPECT_EQ(untyped, 2);
  EXPECT_EQ(types[1], -1);
  EXPECT_EQ(out, "!   2:   1 0 0 0 1  6 1 1 0 0\n!   3:   8 0 0 0 1  6 1 1 0 0\n");
  arena_free(b);
}

TEST_F(DmTyping, DepthZeroTypesOnlyIsolatedAtoms) {
  const char* text = "$dmdata m 0 2 1 0 2 4 n 1 1 0 1 1 1 n 8 6 1 4 2 2 t 8 O ra 1 1.5 ra 8 3.1"
                     " k 8 O 0 k 8 O 2 1 1 1 0 0 1 1 1 0 0 $end";
  DmData* b = test::dm_read_text(text);
  ASSERT_NE(b, nullptr);
  const std::vector<int32_t> bonds = bonds_of(kWater, kWaterZ, b, 3);
  int32_t types[3];
  testing::internal::CaptureStdout();
  EXPECT_EQ(dm_ka(types, kWaterZ, bonds.data(), b, 3), 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("!   1:   8 0 2 0 0\n", 0), 0u) << out;
  const int32_t O[1] = {8};
  const double at[3] = {0, 0, 0};
  const std::vector<int32_t> none = bonds_of(at, O, b, 1);
  EXPECT_EQ(dm_ka(types, O, none.data(), b, 1), 0);
  EXPECT_EQ(types[0], 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
