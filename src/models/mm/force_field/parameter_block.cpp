// The MM parameter block: layout, block table and type look-up.
//
// The block is a 560-byte header, the type table (40 bytes a row), the rows of
// the 21 parameter blocks in block order, then the integer tables of the index
// (parameter_index.cpp) in the order bv_start, bv_list, tri_start, arm_pos,
// open_arms, end_start, quad_start, end_pos, end_count, quint_count,
// end_order and the 21 block index tables:
//   nd = 560 + 40T + sum(rows x row bytes)
//        + 4(24 TA + 7A + 31C + 4 + nS + 4 nV + nY),   TA = A(A + 1)/2.
// Every row size is a multiple of 8, so the double columns stay aligned. The
// byte offsets and row sizes are a stored format (records and the fitting
// task's parameter addresses depend on them): tests/models/mm/force_field/
// parameter_block_test.cpp checks them against the table.
#include "models/mm/force_field/parameter_block.hpp"

#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using Names = const char[kMmColumnBytes];

constexpr Names kHeaderCols[] = {"a", "mq", "iv"};
constexpr Names kEaCols[] = {"e"};
constexpr Names kFaCols[] = {"s", "ap", "op", "ae", "ce", "r0", "nv"};
constexpr Names kQaCols[] = {"cq", "q", "uq", "vq", "a", "b", "c6", "u1", "u2", "u3", "us", "us2", "uss",
                             "mq", "nq", "m6"};
constexpr Names kPaCols[] = {"a1", "a2", "a3", "a10", "a1l", "v1", "v2", "v3", "h", "b", "u1", "u2",
                             "u3", "u1s", "u2s", "u3s", "L", "L1", "Lt", "nh"};
constexpr Names kEbCols[] = {"b0", "b1", "b2", "ci", "cj", "w", "a", "o", "ce", "ae", "mv", "m"};
constexpr Names kFbCols[] = {"c1", "c2", "c3", "c1i", "c2i", "c3i", "c1j", "c2j", "c3j", "a", "o", "k"};
constexpr Names kYbCols[] = {"u", "v", "a", "o", "k"};
constexpr Names kQbCols[] = {"qb", "q", "qi", "qj", "qii", "qjj", "qij", "q1i", "q2i", "q3i", "q1j",
                             "q2j", "q3j", "w", "a", "o", "hi", "hj", "g", "k"};
constexpr Names kQlCols[] = {"q1", "q2", "q3", "w", "a", "o", "k"};
constexpr Names kSbCols[] = {"si", "sj", "a", "o", "k"};
constexpr Names kTbCols[] = {"c1", "c2", "c3", "a", "o", "k"};
constexpr Names kUbCols[] = {"c", "c2", "a", "o", "k"};
constexpr Names kPbCols[] = {"c1", "c2", "c3", "c1i", "c2i", "c3i", "c1j", "c2j", "c3j", "w", "a", "o", "k"};
constexpr Names kVbCols[] = {"c1", "c2", "c3", "a", "o", "k"};
constexpr Names kQcbCols[] = {"a", "o", "m"};
constexpr Names kCbCols[] = {"a", "o", "m"};
constexpr Names kEcCols[] = {"c0", "c1", "c2", "c3", "m"};
constexpr Names kQcCols[] = {"c0", "c1", "c2", "c3", "db", "c0r", "c1r", "c2r", "c3r", "ar", "m"};
constexpr Names kUcCols[] = {"c0", "c1", "c2", "c3", "da", "db", "m"};
constexpr Names kUscCols[] = {"c0", "c1", "c2", "c3", "da", "db", "m"};
constexpr Names kEzCols[] = {"c0", "c1", "c2", "c3", "m"};

template <int N>
constexpr int ncol(Names (&)[N]) {
  return N;
}

#define QV_MM_ENTRY(name, bytes, cols, ndouble, arity, key, flag) \
  {nullptr, nullptr, nullptr, nullptr, nullptr, cols, name, bytes, ndouble, ncol(cols), arity, flag, key}

// The block table: row bytes, double columns, key arity, key byte, flag.
MmBlockEntry pp[kMmBlocks + 1] = {
    QV_MM_ENTRY("", 16, kHeaderCols, 1, 0, 16, 0),
    QV_MM_ENTRY("ea", 16, kEaCols, 1, 1, 12, 0),
    QV_MM_ENTRY("fa", 56, kFaCols, 6, 1, 52, 0),
    QV_MM_ENTRY("qa", 120, kQaCols, 13, 1, 116, 0),
    QV_MM_ENTRY("pa", 152, kPaCols, 16, 1, 144, 0),
    QV_MM_ENTRY("eb", 104, kEbCols, 10, 2, 88, 0),
    QV_MM_ENTRY("fb", 104, kFbCols, 11, 2, 92, 1),
    QV_MM_ENTRY("yb", 48, kYbCols, 4, 2, 36, 1),
    QV_MM_ENTRY("qb", 168, kQbCols, 19, 2, 156, 0),
    QV_MM_ENTRY("ql", 64, kQlCols, 6, 2, 52, 1),
    QV_MM_ENTRY("sb", 48, kSbCols, 4, 2, 36, 0),
    QV_MM_ENTRY("tb", 56, kTbCols, 5, 2, 44, 1),
    QV_MM_ENTRY("ub", 48, kUbCols, 4, 2, 36, 1),
    QV_MM_ENTRY("pb", 112, kPbCols, 12, 2, 100, 1),
    QV_MM_ENTRY("vb", 56, kVbCols, 5, 2, 44, 1),
    QV_MM_ENTRY("qcb", 32, kQcbCols, 2, 2, 20, 1),
    QV_MM_ENTRY("cb", 32, kCbCols, 2, 2, 20, 1),
    QV_MM_ENTRY("ec", 56, kEcCols, 4, 3, 36, 0),
    QV_MM_ENTRY("qc", 104, kQcCols, 10, 3, 84, 0),
    QV_MM_ENTRY("uc", 72, kUcCols, 6, 3, 52, 0),
    QV_MM_ENTRY("usc", 72, kUscCols, 6, 3, 52, 0),
    QV_MM_ENTRY("ez", 64, kEzCols, 4, 4, 36, 1),
};
#undef QV_MM_ENTRY

// Integer-table lengths in stored order, index tables excluded.
struct Tables {
  int64_t len[11];
};

Tables table_lengths(const MmData* b) {
  const int64_t ta = mm_ta(b);
  return {{ta + 1, b->C, b->A + 1, 2 * (ta + b->C), b->A, 2 * b->C + 1, b->C + 1, 2 * b->C, b->A,
           2 * b->C, b->nS}};
}

int64_t layout_bytes(const MmData* b) {
  int64_t nd = kMmHeaderBytes + int64_t{40} * b->T;
  for (int i = 0; i < kMmBlocks; ++i) nd += int64_t{b->count[i]} * pp[i + 1].row_bytes;
  const int64_t ta = mm_ta(b);
  return nd + 4 * (24 * ta + 7 * int64_t{b->A} + 31 * int64_t{b->C} + 4 + b->nS + 4 * int64_t{b->nV} + b->nY);
}

}  // namespace

int64_t mm_index_slots(const MmData* b, int i) {
  const int64_t ta = mm_ta(b);
  const MmBlockEntry& e = pp[i + 1];
  if (e.arity == 1) return b->A;
  if (e.arity == 2) return (e.flag ? 2 : 1) * (ta + b->C);
  if (e.arity == 3) return b->nV;
  return e.flag ? b->nY : 0;
}

MmData* mm_pmem(MmData* block) {
  if (!block) {
    block = static_cast<MmData*>(memm(nullptr, kMmHeaderBytes, 1));
    std::memset(static_cast<void*>(block), 0, kMmHeaderBytes);
    block->nd = static_cast<int32_t>(layout_bytes(block));
    return block;
  }
  const int64_t nd = layout_bytes(block);
  if (nd > INT32_MAX) stopf(" mm data: the parameter block would take %lld bytes\n", static_cast<long long>(nd));
  block->nd = static_cast<int32_t>(nd);
  block = static_cast<MmData*>(memm(block, static_cast<uint64_t>(nd), 1));
  char* at = reinterpret_cast<char*>(block) + kMmHeaderBytes;
  block->types = reinterpret_cast<MmTypeRow*>(at);
  at += int64_t{40} * block->T;
  for (int i = 0; i < kMmBlocks; ++i) {
    block->rows[i] = at;
    at += int64_t{block->count[i]} * pp[i + 1].row_bytes;
  }
  int32_t** tables[11] = {&block->bv_start, &block->bv_list,  &block->tri_start,  &block->arm_pos,
                          &block->open_arms, &block->end_start, &block->quad_start, &block->end_pos,
                          &block->end_count, &block->quint_count, &block->end_order};
  const Tables len = table_lengths(block);
  for (int k = 0; k < 11; ++k) {
    *tables[k] = reinterpret_cast<int32_t*>(at);
    at += 4 * len.len[k];
  }
  for (int i = 0; i < kMmBlocks; ++i) {
    block->index[i] = reinterpret_cast<int32_t*>(at);
    at += 4 * mm_index_slots(block, i);
  }
  const int64_t walked = at - reinterpret_cast<char*>(block);
  // Cannot differ while the table and the formula agree; a stored block
  // read with a bad header is caught by its reader before this.
  if (walked != nd) stopf("nd=%d!=%lld\n", block->nd, static_cast<long long>(walked));
  return block;
}

MmBlockEntry* mm_pn(MmData* block, int i) {
  if (i < -1 || i >= kMmBlocks) return nullptr;
  MmBlockEntry* e = &pp[i + 1];
  if (block) {
    if (i < 0) {
      e->rows = reinterpret_cast<char*>(block);
      e->ints = reinterpret_cast<int32_t*>(e->rows + 8);
      e->key = nullptr;
      e->count = nullptr;
      e->index = nullptr;
    } else {
      e->rows = block->rows[i];
      e->ints = reinterpret_cast<int32_t*>(e->rows + 8 * e->ndouble);
      e->key = reinterpret_cast<int32_t*>(e->rows + e->key_offset);
      e->count = &block->count[i];
      e->index = block->index[i];
    }
  }
  return e;
}

char* mm_row(const MmData* block, int i, int j) { return block->rows[i] + int64_t{j} * pp[i + 1].row_bytes; }

double mm_dcol(const MmData* block, int i, int j, int c) {
  double v;
  std::memcpy(&v, mm_row(block, i, j) + 8 * c, sizeof v);
  return v;
}

int32_t mm_icol(const MmData* block, int i, int j, int c) {
  const MmBlockEntry& e = pp[i + 1];
  int32_t v;
  std::memcpy(&v, mm_row(block, i, j) + 8 * e.ndouble + 4 * (c - e.ndouble), sizeof v);
  return v;
}

const int32_t* mm_key(const MmData* block, int i, int j) {
  return reinterpret_cast<const int32_t*>(mm_row(block, i, j) + pp[i + 1].key_offset);
}

int mm_ita(const MmData* block, const char* name, int z) {
  for (int r = 0; r < block->T; ++r) {
    const MmTypeRow& row = block->types[r];
    if (row.name[0] == '@') {
      if (row.z == z) return r;
    } else if (std::strncmp(row.name, name, kMmNameBytes) == 0) {
      return r;
    }
  }
  return -1;
}

}  // namespace qv
