// Bond topology: connectivity lists to BondLists and back, neighbour rows
// without bonded partners, bond variants and graph comparison.
#include "models/mm/force_field/bond_topology.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "models/mm/force_field/parameter_index.hpp"
#include "models/mm/force_field/parameter_text.hpp"

namespace qv {
namespace {

constexpr int W = 3;
// Atom 0 bonded to 1 (2) and lists 2 unbonded (0); atom 1 lists 0 (2); atom
// 2 has an empty list; atom 3 bonded to 0 from its own row only (1).
const std::vector<int32_t> kConn = {1, 2, -1, 0, -1, -1, -1, 5, 5, 0, -1, -1};
const std::vector<int32_t> kMult = {2, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0};

TEST(BondTopology, ListsKeepBondedEntriesInOrder) {
  EXPECT_EQ(mm_Kb(nullptr, nullptr, nullptr, nullptr, kConn.data(), kMult.data(), W, 4), 3);
  std::vector<int32_t> p(3), v(3), off(5), cnt(4);
  EXPECT_EQ(mm_Kb(p.data(), v.data(), off.data(), cnt.data(), kConn.data(), kMult.data(), W, 4), 3);
  EXPECT_EQ(p, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(v, (std::vector<int32_t>{2, 2, 1}));
  EXPECT_EQ(off, (std::vector<int32_t>{0, 1, 2, 2, 3}));
  EXPECT_EQ(cnt, (std::vector<int32_t>{1, 1, 0, 1}));
  // Back to connectivity form and again: the same rows.
  std::vector<int32_t> c2(4 * W, 7), m2(4 * W, 7);
  EXPECT_EQ(mm_bK(c2.data(), m2.data(), p.data(), v.data(), off.data(), W, 4), 0);
  EXPECT_EQ(c2, (std::vector<int32_t>{1, -1, -1, 0, -1, -1, -1, -1, -1, 0, -1, -1}));
  EXPECT_EQ(m2, (std::vector<int32_t>{2, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0}));
  std::vector<int32_t> p3(3), v3(3), off3(5);
  mm_Kb(p3.data(), v3.data(), off3.data(), nullptr, c2.data(), m2.data(), W, 4);
  EXPECT_EQ(p3, p);
  EXPECT_EQ(v3, v);
  EXPECT_EQ(off3, off);
  // A row of more entries than W does not fit.
  const std::vector<int32_t> bp = {1, 2, 3, 4}, bv = {1, 1, 1, 1}, bo = {0, 4};
  EXPECT_EQ(mm_bK(c2.data(), m2.data(), bp.data(), bv.data(), bo.data(), W, 1), -1);
}

TEST(BondTopology, NeighbourRowsLoseListedPartners) {
  // Every pair of four atoms, and the atom itself in row 2.
  std::vector<int32_t> atoms = {1, 2, 3, 0, 2, 3, 0, 1, 2, 3, 0, 1, 2};
  std::vector<int32_t> off = {0, 3, 6, 10, 13};
  EXPECT_EQ(mm_Kb0(atoms.data(), off.data(), kConn.data(), W, 4), 8);
  // Row 0 loses 1 and the unbonded 2; row 1 loses 0; row 3 loses 0 (its own
  // listing), but row 0 keeps 3, listed by atom 3 only.
  atoms.resize(8);
  EXPECT_EQ(atoms, (std::vector<int32_t>{3, 2, 3, 0, 1, 3, 1, 2}));
  EXPECT_EQ(off, (std::vector<int32_t>{0, 1, 3, 6, 8}));
}

class BondVariants : public ::testing::Test {
 protected:
  void SetUp() override { test::test_arena(); }
};

TEST_F(BondVariants, MultiplicitiesBecomeVariants) {
  FILE* f = test::text_stream(test::kMmSmall);
  testing::internal::CaptureStdout();
  MmData* b = mm_index(mm_input(f, "mmdata"));
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  // C=C (variant 1), C-C (2), C-H (1) in the set; C#C is not.
  const std::vector<int32_t> type = {0, 0, 1, 0};
  const std::vector<int32_t> atom = {1, 2, 0, 3, 1}, start = {0, 2, 3, 4, 5};
  std::vector<int32_t> v = {2, 1, 1, 1, 1};
  EXPECT_EQ(mm_mb(v.data(), atom.data(), start.data(), type.data(), b, 4), 0);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 1, 2, 1, 2}));
  v = {2, 1, 1, 3, 1};
  EXPECT_EQ(mm_mb(v.data(), atom.data(), start.data(), type.data(), b, 4), -4);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 1, 2, -1, 1}));
  arena_free(b);
}

TEST(BondTopology, ComparisonReportsEntriesOfTheFirstList) {
  const std::vector<int32_t> pa = {1, 0}, va = {2, 1}, oa = {0, 1, 2};
  const std::vector<int32_t> pb = {1, 0, 1}, vb = {1, 1, 1}, ob = {0, 1, 3};
  testing::internal::CaptureStdout();
  EXPECT_EQ(mm_bcmp(pa.data(), pb.data(), va.data(), vb.data(), oa.data(), ob.data(), 2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " i,j =    2,    1 b =   2,   1\n");
  const std::vector<int32_t> pc = {1}, vc = {2}, oc = {0, 1, 1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(mm_bcmp(pa.data(), pc.data(), va.data(), vc.data(), oa.data(), oc.data(), 2), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " i,j =    1,    2 b =   1,  -1\n");
}

}  // namespace
}  // namespace qv
