// Atom-blocked sparse matrices (SparseBlockMatrix) and block-diagonal
// stores of the QM model, laid out in the memory arena. A matrix is one
// arena block: this header, the row starts (n + 1 int32), the column list
// (one int32 per entry, ascending in a row), the block-pointer table (one
// pointer per entry; slot 0 always the start of the data) and the blocks,
// row-major, in entry order. With the pair flag an entry (i, k), k != i,
// holds block (i, k) followed by block (k, i). Null row offsets: one row per
// block row.
#pragma once

#include <cstdint>

namespace qv {

struct SparseBlockMatrix {
  int32_t* row_start;
  int32_t* col_list;
  double** table;
  int32_t count;  // doubles of the data
  int32_t unused;
};

// Header and row starts for n block rows on top of the arena (row starts
// not filled).
SparseBlockMatrix* mi_ma0(int n);
// Room for row_start[n] column indices (not filled); M must be the top block.
SparseBlockMatrix* mi_ma1(SparseBlockMatrix* M, int n);
// Completes the layout, or repairs it after a move of the block or after
// entries were removed in place (their data packed from the old data start).
SparseBlockMatrix* mi_ma(SparseBlockMatrix* M, const int32_t* col_offsets, const int32_t* row_offsets, int n,
                         int pair);
// Doubles of the pattern; with a table (slot 0 the data start) its slots.
int mi_ann(double** table, const int32_t* col_offsets, const int32_t* row_offsets, const int32_t* col_list,
           const int32_t* row_start, int n, int pair);
// Block-diagonal stores: full (both offsets), vector (null row offsets),
// packed triangle (null column offsets); owned: only blocks with owner[i] =
// Iproc; moments: (L + 1)(L + 2)(L + 3)/6 per block.
int mi_a0n(double** table, const int32_t* col_offsets, const int32_t* row_offsets, int n);
int mi_a0np(double** table, const int32_t* col_offsets, const int32_t* row_offsets, const int32_t* owner, int n);
int mi_a0l(double** table, const int32_t* orders, int n);

}  // namespace qv
