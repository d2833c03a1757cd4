// Moves between dense matrices and the blocks of a sparse block matrix or a
// block-diagonal store. The dense A holds offsets[n] rows (n when the row
// offsets are null) and col_offsets[m] columns in one of the program's
// storage codes (1 column by column, -1 the transpose, 0 packed symmetric,
// 2, 3 and their negatives packed antisymmetric); dir 1 takes the blocks out
// of A, dir 0 puts them into A. With the pair flag an off-diagonal entry
// (i, k) also moves block (k, i).
#pragma once

#include <cstdint>

namespace qv {

// This process's blocks.
void mi_movAnn(double* A, double** table, const int32_t* col_offsets, const int32_t* row_offsets,
               const int32_t* col_list, const int32_t* row_start, int m, int n, int code, int pair, int dir);
// Every process's blocks, A on the master only: gather (dir 0, A cleared
// first) or scatter (dir 1); collective.
void mi_movANN(double* A, double** table, const int32_t* col_offsets, const int32_t* row_offsets,
               const int32_t* col_list, const int32_t* row_start, int m, int n, int code, int pair, int dir);
// Store block i to or from the diagonal block (i, i) of A, i = 0 .. n-1.
void mi_movA0n(double* A, double** store, const int32_t* col_offsets, const int32_t* row_offsets, int n, int code,
               int dir);
// Zero every diagonal block (i, i) of the packed symmetric A.
void mi_A0nn(double* A, const int32_t* offsets, int n);

}  // namespace qv
