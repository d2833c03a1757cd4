// Per-process records of the pair-atomic fit: an index record of int32 and
// a value record of doubles. Readers of other folders take every position
// from here.
//
// Index record (int32 words from 0; reserved for reserved_words(n), the
// first written_words(n) written; n atoms):
//   0 n, 1 m (atoms owned here), 2 orbital function offset of each atom
//   (n + 1, the last the total), n + 3 fit function offset of each atom
//   (n + 1), 2n + 4 owned atoms ascending (n slots, -1 after the last),
//   3n + 4 the partner table (n rows of n: partners ascending, -1 after the
//   last when shorter, then zeros).
// Value record (exact size): for each owned atom i, for each partner j of
// row i, block A (n_f(j) u doubles) and, when j != i, block B (n_f(i) u),
// u = n_o(j) n_o(i); product q = b n_o(j) + a (a on j, b on i) slowest, the
// coefficients of the block's atom contiguous for each product.
#pragma once
#include <cstdint>

namespace qv::pair_fit_records {

inline int64_t atom_count_at() { return 0; }
inline int64_t owned_count_at() { return 1; }
inline int64_t orbital_offsets_at() { return 2; }
inline int64_t fit_offsets_at(int64_t n) { return n + 3; }
inline int64_t owned_at(int64_t n) { return 2 * n + 4; }
inline int64_t partners_at(int64_t n) { return 3 * n + 4; }
inline int64_t written_words(int64_t n) { return n * n + 3 * n + 4; }
inline int64_t reserved_words(int64_t n) { return n * (n + 5) + 4; }
// Doubles of the blocks of pair (j, i).
inline int64_t pair_values(int64_t noj, int64_t noi, int64_t nfj, int64_t nfi, bool same) {
  return noj * noi * (nfj + (same ? 0 : nfi));
}

}  // namespace qv::pair_fit_records
