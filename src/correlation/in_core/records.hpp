// Scratch records of the in-core several-state drivers, created and freed
// within one call: slot s of either is the state vector at byte 8 L s.
#pragma once

namespace qv::ic {

inline constexpr const char* kTN = "ci_TN";  // trial and Ritz vectors
inline constexpr const char* kGN = "ci_GN";  // H times the vector of the same slot

}  // namespace qv::ic
