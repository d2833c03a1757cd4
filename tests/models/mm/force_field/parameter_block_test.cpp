// The parameter block's stored layout against its table, nd, pointers and the
// type look-up.
#include "models/mm/force_field/parameter_block.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "models/mm/force_field/mm_fixture.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class ParameterBlock : public ::testing::Test {
 protected:
  void SetUp() override { test::test_arena(); }
};

// The stored row layout as the format fixes it: row bytes, double columns,
// integer columns, key ints and their byte, directional flag.
struct Layout {
  const char* name;
  int bytes, ndouble, nint, arity, key, flag;
};
constexpr Layout kLayouts[] = {
    {"ea", 16, 1, 0, 1, 12, 0},   {"fa", 56, 6, 1, 1, 52, 0},   {"qa", 120, 13, 3, 1, 116, 0},
    {"pa", 152, 16, 4, 1, 144, 0}, {"eb", 104, 10, 2, 2, 88, 0}, {"fb", 104, 11, 1, 2, 92, 1},
    {"yb", 48, 4, 1, 2, 36, 1},   {"qb", 168, 19, 1, 2, 156, 0}, {"ql", 64, 6, 1, 2, 52, 1},
    {"sb", 48, 4, 1, 2, 36, 0},   {"tb", 56, 5, 1, 2, 44, 1},   {"ub", 48, 4, 1, 2, 36, 1},
    {"pb", 112, 12, 1, 2, 100, 1}, {"vb", 56, 5, 1, 2, 44, 1},  {"qcb", 32, 2, 1, 2, 20, 1},
    {"cb", 32, 2, 1, 2, 20, 1},   {"ec", 56, 4, 1, 3, 36, 0},   {"qc", 104, 10, 1, 3, 84, 0},
    {"uc", 72, 6, 1, 3, 52, 0},   {"usc", 72, 6, 1, 3, 52, 0},  {"ez", 64, 4, 1, 4, 36, 1},
};

TEST_F(ParameterBlock, TableMatchesTheStoredRowLayouts) {
  for (int i = 0; i < kMmBlocks; ++i) {
    const Layout& l = kLayouts[i];
    const MmBlockEntry* e = mm_pn(nullptr, i);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, l.name);
    EXPECT_EQ(e->row_bytes, l.bytes) << l.name;
    EXPECT_EQ(e->ndouble, l.ndouble) << l.name;
    EXPECT_EQ(e->ncolumn, l.ndouble + l.nint) << l.name;
    EXPECT_EQ(e->arity, l.arity) << l.name;
    EXPECT_EQ(e->key_offset, l.key) << l.name;
    EXPECT_EQ(e->flag, l.flag) << l.name;
    // The integer columns follow the doubles; the key after them fits the row.
    EXPECT_LE(8 * l.ndouble + 4 * l.nint, l.key) << l.name;
    EXPECT_LE(l.key + 4 * (2 * l.arity - 1), l.bytes) << l.name;
    EXPECT_EQ(l.bytes % 8, 0) << l.name;
  }
  EXPECT_EQ(mm_pn(nullptr, 21), nullptr);
  EXPECT_EQ(mm_pn(nullptr, -2), nullptr);
  // Column names in stored order, spot checks: "qa" c6 is double 6, "pa" L the first integer.
  EXPECT_STREQ(mm_pn(nullptr, mmb::qa)->columns[6], "c6");
  EXPECT_STREQ(mm_pn(nullptr, mmb::pa)->columns[16], "L");
  EXPECT_STREQ(mm_pn(nullptr, mmb::fa)->columns[5], "r0");
}

TEST_F(ParameterBlock, EmptyBlock) {
  MmData* b = mm_pmem(nullptr);
  EXPECT_EQ(b->nd, 576);
  EXPECT_EQ(b->A, 0);
  EXPECT_EQ(b->T, 0);
  for (int i = 0; i < kMmBlocks; ++i) EXPECT_EQ(b->count[i], 0);
  EXPECT_EQ(mm_ita(b, "C", 6), -1);
  b = mm_pmem(b);
  EXPECT_EQ(b->nd, 576);
  // The header pseudo-block: a at byte 0, mq at 8, iv at 12.
  const MmBlockEntry* h = mm_pn(b, -1);
  EXPECT_EQ(h->rows, reinterpret_cast<char*>(b));
  EXPECT_EQ(reinterpret_cast<char*>(h->ints), reinterpret_cast<char*>(b) + 8);
  b->mq = 7;
  EXPECT_EQ(h->ints[0], 7);
  arena_free(b);
}

TEST_F(ParameterBlock, SizeAndPointersFollowTheCounts) {
  MmData* b = mm_pmem(nullptr);
  b->T = 3;
  b->A = 2;
  b->count[mmb::fa] = 2;
  b->count[mmb::ec] = 1;
  b->C = 4;
  b->nV = 5;
  b->nS = 6;
  b->nY = 7;
  b = mm_pmem(b);
  const int ta = 3;
  const int tables = 24 * ta + 7 * 2 + 31 * 4 + 4 + 6 + 4 * 5 + 7;
  EXPECT_EQ(b->nd, 560 + 40 * 3 + 2 * 56 + 56 + 4 * tables);
  char* base = reinterpret_cast<char*>(b);
  EXPECT_EQ(reinterpret_cast<char*>(b->types), base + 560);
  EXPECT_EQ(b->rows[mmb::ea], base + 680);
  EXPECT_EQ(b->rows[mmb::fa], base + 680);
  EXPECT_EQ(b->rows[mmb::qa], base + 792);
  EXPECT_EQ(b->rows[mmb::ez], base + 848);
  EXPECT_EQ(reinterpret_cast<char*>(b->bv_start), base + 848);
  EXPECT_EQ(b->bv_list, b->bv_start + ta + 1);
  EXPECT_EQ(b->tri_start, b->bv_list + 4);
  EXPECT_EQ(b->arm_pos, b->tri_start + 3);
  EXPECT_EQ(b->open_arms, b->arm_pos + 2 * (ta + 4));
  EXPECT_EQ(b->end_start, b->open_arms + 2);
  EXPECT_EQ(b->quad_start, b->end_start + 9);
  EXPECT_EQ(b->end_pos, b->quad_start + 5);
  EXPECT_EQ(b->end_count, b->end_pos + 8);
  EXPECT_EQ(b->quint_count, b->end_count + 2);
  EXPECT_EQ(b->end_order, b->quint_count + 8);
  EXPECT_EQ(b->index[mmb::ea], b->end_order + 6);
  EXPECT_EQ(b->index[mmb::eb], b->index[mmb::pa] + 2);
  EXPECT_EQ(b->index[mmb::fb], b->index[mmb::eb] + ta + 4);
  EXPECT_EQ(b->index[mmb::ec], b->index[mmb::cb] + 2 * (ta + 4));
  EXPECT_EQ(b->index[mmb::ez], b->index[mmb::usc] + 5);
  EXPECT_EQ(reinterpret_cast<char*>(b->index[mmb::ez] + 7), base + b->nd);
  // A second layout of the same counts keeps the contents in place.
  b->types[1].z = 42;
  b = mm_pmem(b);
  EXPECT_EQ(b->types[1].z, 42);
  arena_free(b);
}

TEST_F(ParameterBlock, TypeLookUp) {
  MmData* b = mm_pmem(nullptr);
  b->T = 4;
  b = mm_pmem(b);
  std::memset(b->types, 0, 4 * sizeof(MmTypeRow));
  const char* names[] = {"CH3", "@C", "C", "@H"};
  const int z[] = {6, 6, 6, 1};
  for (int r = 0; r < 4; ++r) {
    std::strcpy(b->types[r].name, names[r]);
    b->types[r].z = z[r];
  }
  // An explicit row before the generic one wins; the generic row takes every
  // other carbon whatever its name; a name alone never matches a generic row.
  EXPECT_EQ(mm_ita(b, "CH3", 6), 0);
  EXPECT_EQ(mm_ita(b, "C", 6), 1);
  EXPECT_EQ(mm_ita(b, "C", 0), 2);
  EXPECT_EQ(mm_ita(b, "anything", 1), 3);
  EXPECT_EQ(mm_ita(b, "@H", 0), -1);
  EXPECT_EQ(mm_ita(b, "N", 7), -1);
  // A 32-character name fills its field without a terminator.
  std::memcpy(b->types[0].name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
  EXPECT_EQ(mm_ita(b, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 6), 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
