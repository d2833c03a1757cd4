// Packed indices of the active-space matrices: a symmetric matrix as a lower
// triangle, the two-electron integrals and the two-particle density as pairs
// of pairs; the names the determinant CI kernels use for the numerics' own.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::ci {

inline int64_t pair(int p, int q) { return qv::packed_index(int64_t{p}, int64_t{q}); }
inline int64_t pairs(int64_t P, int64_t R) { return qv::packed_index(P, R); }
// (pq|rs) in the pair-of-pairs packing.
inline int64_t vi(int p, int q, int r, int s) { return pairs(pair(p, q), pair(r, s)); }
inline int64_t packed_size(int n) { return qv::packed_size(int64_t{n}); }
inline int64_t pair_packed_size(int n) { return qv::packed_size(packed_size(n)); }

}  // namespace qv::ci
