// Scratch records of the in-core several-state drivers, created and freed
// within one call: slot s of either is the state vector at byte 8 L s.
#pragma once

namespace qv::ic {

inline constexpr const char* kTN = "ci_TN";  // trial and Ritz vectors
inline constexpr const char* kGN = "ci_GN";  // H times the vector of the same slot
// The reference-function drivers' subspace, never collapsed: slot m at
// byte 8 L m (CIS+SD vectors, s_ECISSD and its twins).
inline constexpr const char* kTX = "tmp_X";  // trial vectors
inline constexpr const char* kTY = "tmp_Y";  // H times them
inline constexpr const char* kTZ = "tmp_Z";  // the metric times them

}  // namespace qv::ic
