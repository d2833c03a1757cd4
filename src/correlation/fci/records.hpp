// Record names of the full-CI engines. Doubles, made and freed by the master
// inside one call of the iterative full CI (freed in the reverse order).
#pragma once

#include "correlation/determinant_ci/records.hpp"

namespace qv::rec::fci {

inline constexpr const char* kTrials = rec::ci::kCiX;  // (Lmax + m) NE: orthonormal trial vectors
inline constexpr const char* kProducts = rec::ci::kCiY;  // Lmax NE: H times each trial vector
inline constexpr const char* kDiagonal = rec::ci::kCiA;  // NE: preconditioner H_II - min H_II + 0.1
inline constexpr const char* kSubspace = rec::ci::kCiH;  // Lmax Lmax: the packed subspace matrix

}  // namespace qv::rec::fci
