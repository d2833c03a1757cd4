// Sparse block matrix layout: sizes counted by hand, the pair flag, one
// row per block row, the repair after the arena moved the block, the
// in-place shrink, and the block-diagonal stores.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::sparse_layout_test {
namespace {

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{8} << 20, 0);
  made = true;
}

// Atoms of 1, 4, 4 functions; entries (0,0), (1,0), (1,1), (2,1), (2,2).
SparseBlockMatrix* build(const int32_t* off, int pair) {
  SparseBlockMatrix* M = mi_ma0(3);
  const int32_t rs[4] = {0, 1, 3, 5};
  std::memcpy(M->row_start, rs, sizeof rs);
  M = mi_ma1(M, 3);
  const int32_t cl[5] = {0, 0, 1, 1, 2};
  std::memcpy(M->col_list, cl, sizeof cl);
  return mi_ma(M, off, off, 3, pair);
}

TEST(QmSparseLayout, CountsPointersAndPairs) {
  arena();
  const int32_t off[4] = {0, 1, 5, 9};
  SparseBlockMatrix* M = build(off, 0);
  EXPECT_EQ(M->count, 1 + 4 + 16 + 16 + 16);
  const int at[5] = {0, 1, 5, 21, 37};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(M->table[j] - M->table[0], at[j]) << j;
  EXPECT_EQ(reinterpret_cast<char*>(M->table[0]) - reinterpret_cast<char*>(M),
            32 + 16 + 24 + 40);  // header, row starts, column list, table
  arena_free(M);
  SparseBlockMatrix* P = build(off, 1);
  EXPECT_EQ(P->count, 1 + (4 + 4) + 16 + (16 + 16) + 16);
  arena_free(P);
  // One row per block row: entry (i, k) holds cols(k) doubles.
  EXPECT_EQ(mi_ann(nullptr, off, nullptr, std::vector<int32_t>{0, 0, 1, 1, 2}.data(),
                   std::vector<int32_t>{0, 1, 3, 5}.data(), 3, 0),
            1 + 1 + 4 + 4 + 4);
  // No entries: one table slot holding the data start.
  SparseBlockMatrix* E = mi_ma0(2);
  E->row_start[0] = E->row_start[1] = E->row_start[2] = 0;
  E = mi_ma1(E, 2);
  E = mi_ma(E, off, off, 2, 0);
  EXPECT_EQ(E->count, 0);
  EXPECT_EQ(reinterpret_cast<char*>(E->table[0]), reinterpret_cast<char*>(E->table) + 8);
  arena_free(E);
}

TEST(QmSparseLayout, RepairAfterAMoveAndAfterAShrink) {
  arena();
  const int32_t off[4] = {0, 1, 5, 9};
  double* below = arena_alloc<double>(100);
  SparseBlockMatrix* M = build(off, 0);
  for (int k = 0; k < M->count; ++k) M->table[0][k] = k;
  char* old = reinterpret_cast<char*>(M);
  void* moved = memm(below, 0, 2);  // the matrix moves down into the freed room
  auto* N = static_cast<SparseBlockMatrix*>(moved);
  ASSERT_NE(reinterpret_cast<char*>(N), old);
  N = mi_ma(N, off, off, 3, 0);
  EXPECT_EQ(N->count, 53);
  for (int k = 0; k < N->count; ++k) EXPECT_EQ(N->table[0][k], k);
  EXPECT_EQ(N->table[3] - N->table[0], 21);
  // Twice in a row: nothing changes.
  SparseBlockMatrix* again = mi_ma(N, off, off, 3, 0);
  EXPECT_EQ(again, N);
  EXPECT_EQ(again->table[4] - again->table[0], 37);
  // Remove entry (1, 0) in place: pack the data of the others, then re-lay.
  std::vector<double> kept;
  for (int j : {0, 2, 3, 4})
    for (int k = 0; k < (j == 0 ? 1 : 16); ++k) kept.push_back(N->table[j][k]);
  const int32_t rs[4] = {0, 1, 2, 4}, cl[4] = {0, 1, 1, 2};
  double* data = N->table[0];
  std::memcpy(N->row_start, rs, sizeof rs);
  std::memcpy(N->col_list, cl, sizeof cl);
  std::memcpy(data, kept.data(), kept.size() * 8);
  N = mi_ma(N, off, off, 3, 0);
  EXPECT_EQ(N->count, 49);
  for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(N->table[0][k], kept[k]);
  EXPECT_EQ(N->table[1] - N->table[0], 1);
  arena_free(N);
}

TEST(QmSparseLayout, BlockDiagonalStores) {
  const int32_t off[4] = {0, 1, 5, 9}, owner[3] = {1, 0, 1}, orders[3] = {0, 1, 2};
  std::vector<double> data(64);
  double* table[3] = {data.data(), nullptr, nullptr};
  EXPECT_EQ(mi_a0n(nullptr, off, off, 3), 1 + 16 + 16);
  EXPECT_EQ(mi_a0n(nullptr, off, nullptr, 3), 9);
  EXPECT_EQ(mi_a0n(table, nullptr, off, 3), 1 + 10 + 10);
  EXPECT_EQ(table[2] - table[0], 11);
  EXPECT_EQ(mi_a0np(table, off, off, owner, 3), 16);  // this process (0) owns block 1
  EXPECT_EQ(table[1], table[0]);
  EXPECT_EQ(table[2] - table[0], 16);
  EXPECT_EQ(mi_a0l(nullptr, orders, 3), 1 + 4 + 10);
  EXPECT_EQ(mi_a0n(table, off, off, 0), 0);
  const int32_t zero[2] = {0, 0};
  EXPECT_EQ(mi_a0n(nullptr, nullptr, zero, 1), 0);  // packed block of order 0
}

}  // namespace
}  // namespace qv::sparse_layout_test
