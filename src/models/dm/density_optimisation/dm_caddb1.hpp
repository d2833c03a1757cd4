// Per-atom sums of the DDb1 pair contributions (the DmPairSumVector of the
// DDb1 state): the squares of the amplitudes in place of the dd1 pair values.
#pragma once
#include <cstdint>

namespace qv {

// S += the pair sums of the pair section `pairs` (one amplitude per pair, four
// (h, w) for a pair of two four-orbital atoms, pairs j < i in row order): a
// one-orbital atom's element 0 gains h^2; a four-orbital atom's axial sum
// (elements 10 to 19 of its entry) gains h^2 (1, e)(1, e)^T, e towards the
// partner, and for a pair of two four-orbital atoms both perpendicular sums
// (elements 0 to 9) gain the pi block of w.
void dm_caDDb1(double* S, const double* pairs, const double* xyz, const int32_t* codes, int n);

}  // namespace qv
