// Record names of the determinant CI. All doubles, written and read on the master.
#pragma once

namespace qv::rec::ci {

// Work records of ECInI, made and freed within one call (freed in the reverse order).
inline constexpr const char* kResiduals = "ci.G";     // nstates x NK: residual of each state
inline constexpr const char* kCorrections = "ci.X";   // nstates x NK: correction of each unconverged state
inline constexpr const char* kTrials = "ci.TN";       // Lmax x NK: orthonormal trial vectors (E0CInI writes the start)
inline constexpr const char* kTrialSigmas = "ci.GN";  // Lmax x NK: sigma vector of each trial vector

}  // namespace qv::rec::ci
