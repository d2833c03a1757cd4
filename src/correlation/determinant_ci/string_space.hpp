// The determinant string space: alpha and beta strings as hole and particle
// sets relative to the reference (orbitals 0 .. N-1 occupied), their colex
// addresses, and the blocks of a CI vector by excitation level.
#pragma once
#include <cstdint>

namespace qv {

// C(x, r+1) at table[r * ncols + x] for r < nrows (row 0 holds x); nothing for ncols <= 0.
void binom(int32_t* table, int ncols, int nrows);
// C(m, k): 0 for k < 0 and for 0 <= m < k.
int32_t ncomb(int m, int k);
// c (k ascending members below bound) to its colex successor; false after the last set.
bool next_colex(int* c, int k, int bound);

// C(m, k) in 64 bits for 0 <= m, k <= 64 (0 for k > m), built at compile time:
// the ranks of strings of up to 64 orbitals (C(64, 32) < 2^63).
struct Binomials64 {
  int64_t c[65][65] = {};
  constexpr Binomials64() {
    for (int m = 0; m <= 64; ++m) {
      c[m][0] = 1;
      for (int k = 1; k <= m; ++k) c[m][k] = c[m - 1][k - 1] + (k <= m - 1 ? c[m - 1][k] : 0);
    }
  }
};
inline constexpr Binomials64 kBinomials64{};

// Counts and offsets of the CI vector of the space (Na, Nb, n, K). NTa[k] and
// NTb[k] read 0 at k = -2, -1, K+1, K+2, so a neighbour block is tested by the
// product of its two counts. Block (ia, ib) lies at blockOffset[ia + (K+1) ib];
// blocks follow by level L = 0 .. K, within a level by ib = 0 .. L.
struct CiBlockTable {
  int32_t* base = nullptr;  // arena block, given back with arena_free (and all taken after it)
  int32_t* NT = nullptr;    // determinants per level
  int32_t* NTa = nullptr;
  int32_t* NTb = nullptr;
  int32_t* blockOffset = nullptr;
  int64_t NK = 1;  // determinants of one vector
  int32_t MT = 1;  // largest block
  int K = 0;
  int64_t at(int ia, int ib) const { return blockOffset[ia + (K + 1) * ib]; }
  int64_t size(int ia, int ib) const { return int64_t{NTa[ia]} * NTb[ib]; }
};

// Builds the table in one arena block (every process alike). A space whose
// vector length or largest block does not fit 32 bits stops the run.
CiBlockTable ciNT(int Na, int Nb, int n, int K);
// Vector length and largest block alone (no arena block kept); -1 for NK when it overflows 32 bits.
void ciNT_size(int Na, int Nb, int n, int K, int64_t* NK, int32_t* MT);

}  // namespace qv
