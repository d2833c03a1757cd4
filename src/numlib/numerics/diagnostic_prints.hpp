// Diagnostic prints on standard output: offset-indexed lists, character maps
// of index sets and histograms of binary or decimal orders of magnitude.
#pragma once
#include <cstdint>

namespace qv {

// Rows r < n of an offset-indexed list (entries list[offs[r] .. offs[r+1]-1]),
// numbers 1-based in fields of width w.
void print_ij(const int32_t* list, const int32_t* offs, int n, int w);
// Per row r < n a map of len characters, '*' at list[r len + j], j < counts[r].
void print_index(const int32_t* list, const int32_t* counts, int len, int n);
// The same with row r's positions in rows[r]; a position marked twice shows '?'.
void print_index1(const int32_t* const* rows, const int32_t* counts, int len, int n);
// Histogram of ceil(log2 |x|) for g groups of a doubles, nb bins per group
// from the top order down; nothing when every element is 0.
void print_log2(const double* A, int a, int g, int nb);
// Histogram of floor(-log10 |x|) clamped to 0 .. 9 for g groups of c doubles.
void print_log10(const double* v, int c, int g);
// ceil(log2 |x|) clamped to [lo, hi] (raised to lo first); lo for x = 0.
int ilog2(int lo, int hi, double x);

}  // namespace qv
