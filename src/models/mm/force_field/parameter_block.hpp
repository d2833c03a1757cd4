// The MM parameter block: one relocatable byte block holding the whole
// parameter set (header, type table, 21 parameter blocks, index tables).
#pragma once
#include <cstddef>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

inline constexpr int kMmBlocks = 21;
inline constexpr int kMmHeaderBytes = 560;
inline constexpr int kMmNameBytes = 32;    // type names; 32 characters leave no terminator
inline constexpr int kMmColumnBytes = 8;   // column and block names
inline constexpr int kMmMaxColumns = 32;   // columns of one block listed in the text

// Block numbers, in stored order; -1 is the header pseudo-block.
namespace mmb {
inline constexpr int kHeader = -1;
inline constexpr int ea = 0, fa = 1, qa = 2, pa = 3, eb = 4, fb = 5, yb = 6, qb = 7, ql = 8, sb = 9,
                     tb = 10, ub = 11, pb = 12, vb = 13, qcb = 14, cb = 15, ec = 16, qc = 17, uc = 18,
                     usc = 19, ez = 20;
}  // namespace mmb

// One type-table row (40 bytes): a name beginning with '@' is generic and
// matches every atom of atomic number z.
struct MmTypeRow {
  char name[kMmNameBytes];
  int32_t z;
  int32_t t;  // parameter type, 0 <= t < A; aliases share the one before them
};
static_assert(sizeof(MmTypeRow) == 40);

// The 560-byte header. Pointers are rebuilt by mm_pmem after every read; the
// stored words are whatever they were when written.
struct MmData {
  double a;    // global parameter
  int32_t mq;  // charge model: 0 formal charges and "qa" q, else integer levels
  int32_t iv;  // negative: run the potential fit
  MmTypeRow* types;
  char* rows[kMmBlocks];  // first row of each block
  int32_t* bv_list;       // C
  int32_t* bv_start;      // TA + 1
  int32_t* tri_start;     // A + 1
  int32_t* quad_start;    // C + 1
  int32_t* arm_pos;       // 2(TA + C)
  int32_t* open_arms;     // A
  int32_t* end_pos;       // 2C
  int32_t* end_order;     // nS
  int32_t* end_start;     // 2C + 1
  int32_t* end_count;     // A
  int32_t* quint_count;   // 2C
  int32_t* index[kMmBlocks];
  int32_t A;   // parameter types
  int32_t T;   // type-table rows
  int32_t C;   // bond variants
  int32_t nV;  // triple-index slots
  int32_t nS;  // length of end_order
  int32_t nY;  // quadruple-index slots
  int32_t count[kMmBlocks];  // rows of each block
  int32_t nd;                // bytes of the whole block
};
static_assert(sizeof(MmData) == kMmHeaderBytes);
static_assert(offsetof(MmData, types) == 16 && offsetof(MmData, rows) == 24);
static_assert(offsetof(MmData, bv_list) == 192 && offsetof(MmData, quint_count) == 272);
static_assert(offsetof(MmData, index) == 280 && offsetof(MmData, A) == 448);
static_assert(offsetof(MmData, count) == 472 && offsetof(MmData, nd) == 556);

// One entry of the block table pp. The five pointers are those of the block
// mm_pn was last called with.
struct MmBlockEntry {
  char* rows;       // first row (for the header pseudo-block: the block itself)
  int32_t* ints;    // first integer column of row 0
  int32_t* key;     // key of row 0
  int32_t* count;   // the block's row count in the header
  int32_t* index;   // the block's index table
  const char (*columns)[kMmColumnBytes];  // doubles first, then integers
  char name[kMmColumnBytes];
  int32_t row_bytes;
  int32_t ndouble;
  int32_t ncolumn;
  int32_t arity;       // atom types in the key
  int32_t flag;        // pair blocks: directional index; "ez": quadruple index
  int32_t key_offset;  // byte of the key in a row
};

// Lays out a block. Null: a new cleared 560-byte block of the arena, every
// count 0, nd = 576. Otherwise nd from the counts, the block (the newest arena
// block) resized in place to nd bytes and every pointer set; a layout that does
// not add up stops with a line naming both sizes.
MmData* mm_pmem(MmData* block);
// The pp entry of block i (-1 ... 20), its pointers set from block when that is
// given; null for any other i.
MmBlockEntry* mm_pn(MmData* block, int i);
// First type-table row matching: a generic row by atomic number z, any other
// row by its name in the first 32 characters; -1 when none.
int mm_ita(const MmData* block, const char* name, int z);
// Number of unordered pairs of parameter types.
inline int64_t mm_ta(const MmData* block) { return int64_t{block->A} * (block->A + 1) / 2; }
// Unordered pair number of two parameter types.
inline int mm_pair(int ti, int tj) { return packed_index(ti, tj); }
// Row j of block i.
char* mm_row(const MmData* block, int i, int j);
// Slot count of the index table of block i.
int64_t mm_index_slots(const MmData* block, int i);

// Column numbers (doubles first, then integers, as the block table lists them).
namespace mmc {
inline constexpr int fa_s = 0, fa_r0 = 5, fa_nv = 6;
inline constexpr int fa_ap = 1, fa_op = 2, fa_ae = 3, fa_ce = 4;
inline constexpr int qa_cq = 0, qa_q = 1, qa_uq = 2, qa_vq = 3, qa_a = 4, qa_b = 5, qa_c6 = 6, qa_u1 = 7, qa_u2 = 8,
                     qa_u3 = 9, qa_us = 10, qa_us2 = 11, qa_uss = 12, qa_mq = 13, qa_nq = 14, qa_m6 = 15;
inline constexpr int pa_a1 = 0, pa_a10 = 3, pa_a1l = 4, pa_v1 = 5, pa_h = 8, pa_b = 9, pa_u1 = 10, pa_u1s = 13,
                     pa_L = 16, pa_L1 = 17, pa_Lt = 18, pa_nh = 19;
inline constexpr int sb_si = 0, sb_sj = 1, sb_a = 2, sb_o = 3, sb_k = 4;
}  // namespace mmc
// Column c of row j of block i (a double column, or an integer column).
double mm_dcol(const MmData* block, int i, int j, int c);
int32_t mm_icol(const MmData* block, int i, int j, int c);
// The key of row j of block i (type-table rows and multiplicities).
const int32_t* mm_key(const MmData* block, int i, int j);
// Row of the arity-1 block i for parameter type t, -1 when it has none.
inline int mm_row1(const MmData* block, int i, int t) { return block->index[i][t]; }

}  // namespace qv
