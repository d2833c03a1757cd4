// Packed indices of the active-space matrices: a symmetric matrix as a lower
// triangle, the two-electron integrals and the two-particle density as pairs of pairs.
#pragma once
#include <cstdint>

namespace qv::ci {

inline int64_t pair(int p, int q) { return p >= q ? int64_t{p} * (p + 1) / 2 + q : int64_t{q} * (q + 1) / 2 + p; }
inline int64_t pairs(int64_t P, int64_t R) { return P >= R ? P * (P + 1) / 2 + R : R * (R + 1) / 2 + P; }
// (pq|rs) in the pair-of-pairs packing.
inline int64_t vi(int p, int q, int r, int s) { return pairs(pair(p, q), pair(r, s)); }
inline int64_t packed_size(int n) { return int64_t{n} * (n + 1) / 2; }
inline int64_t pair_packed_size(int n) { return packed_size(n) * (packed_size(n) + 1) / 2; }

}  // namespace qv::ci
