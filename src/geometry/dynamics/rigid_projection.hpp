// Removal of overall motion from a vector of the dynamics and sampling
// tasks: the rows first .. count-1 of T (orthonormal, n doubles each, as
// tr6 gives them) are projected out of v.
#pragma once
#include <cstdint>

#include "numlib/numerics/vector.hpp"

namespace qv {

// v <- v - T T^T v over those rows; p (when not null) receives T^T v.
inline void remove_rigid(double* v, const double* T, int first, int count, int n, double* p) {
  for (int r = first; r < count; ++r) {
    const double c = dot(T + static_cast<int64_t>(r) * n, v, n);
    if (p != nullptr) p[r - first] = c;
    add(v, T + static_cast<int64_t>(r) * n, n, -c);
  }
}

}  // namespace qv
