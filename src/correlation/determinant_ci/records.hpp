// Record names of the determinant CI. All doubles, written and read on the master.
#pragma once

namespace qv::rec::ci {

// Work records of ECInI, made and freed within one call (freed in the reverse order).
inline constexpr const char* kResiduals = "ci.G";     // nsolve x NK: residual of each root carried
inline constexpr const char* kCorrections = "ci.X";   // nsolve x NK: correction of each unconverged root
inline constexpr const char* kTrials = "ci.TN";       // Lmax x NK: orthonormal trial vectors (E0CInI writes the start)
inline constexpr const char* kTrialSigmas = "ci.GN";  // Lmax x NK: sigma vector of each trial vector
inline constexpr const char* kRitzVectors = "ci.RZ";  // nsolve x NK: the Ritz vectors, asked and guard roots
inline constexpr const char* kRitzSigmas = "ci.RG";   // nsolve x NK: their sigma vectors, for a restart
inline constexpr const char* kStartVectors = "ci.S0"; // nstart x NK: the model-space vectors, for the final check
inline constexpr const char* kProbeVectors = "ci.P0"; // nprobe x NK: the wider model's vectors, for the part probe

// Names several stages share, declared here once; the stages' own constants alias them. Some
// are scratch records of stages that never run at the same time and only share the name.
inline constexpr const char* kCiA = "ci.A";  // solver scratch: the class-0 matrix, then the diagonal
inline constexpr const char* kCiE = "ci.E";  // nroots: root energies, E0 included
inline constexpr const char* kCiH = "ci.H";  // packed over 2Nm spin orbitals: the one-electron operator
inline constexpr const char* kCiR = "ci.R";  // pairs of pairs over spin orbitals: (pq|rs)
inline constexpr const char* kCiT = "ci.T";  // nroots x NT: the CI vectors
inline constexpr const char* kCiX = kCorrections;  // solver scratch: the new subspace vectors
inline constexpr const char* kCiY = "ci.Y";  // solver scratch: H times the subspace vectors
}  // namespace qv::rec::ci
