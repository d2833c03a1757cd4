// Diagnostic printers of the sparse matrices: patterns as index lists
// (1-based) and character maps, the local blocks as a dense picture, the
// blocks of a block-diagonal store, and histograms of block sizes. They
// print on the process that calls them and change nothing.
#pragma once

#include <cstdint>

namespace qv {

void mi_ann_print(double** table, const int32_t* co, const int32_t* ro, const int32_t* cols, const int32_t* rs, int n);
void mi_a0n_print(double** store, const int32_t* co, const int32_t* ro, int n);
void mi_print1(const int32_t* cols, const int32_t* rs, int n);
void mi_print1i(const int32_t* list);
void mi_print2(const int32_t* cols, const int32_t* code, const int32_t* rs, int n);
void mi_print(const int32_t* cols, const int32_t* rs, int w, int n);
void mi_krrc_print(const int32_t* cols, const int32_t* rs, const int32_t* order, const int32_t* group_start, int n,
                   int c);
void mi_n_print(const int32_t* offsets, int n, int w1, int w2);
void mi_no_print(const int32_t* offsets, const int32_t* values, int n, int w1, int w2);
void mi_nom_print(const int32_t* offsetsA, const int32_t* values, const int32_t* offsetsB, int n, int w1, int w2);

}  // namespace qv
