// Records the Kohn-Sham SCF and the drivers above it share (the work
// records of the fitted SCF are named in fitted_scf.hpp). Master only.
#pragma once

namespace qv::ks {

inline constexpr const char* kBasis = "Basis";  // orbital basis of the molecule
inline constexpr const char* kEcp = "ECP";      // core potentials, when the molecule has them
inline constexpr const char* kFitBasis = "Basis2";  // fit basis
// Fit vectors of the fitted-density models (m each): density coefficients,
// potential vectors, the atomic reference density.
inline constexpr const char* kFitDa = "da";
inline constexpr const char* kFitDb = "db";
inline constexpr const char* kFitFa = "fa";
inline constexpr const char* kFitFb = "fb";
inline constexpr const char* kAtomicD = "atomic_d";
// Energy components of the last SCF (8 each, hartree).
inline constexpr const char* kESCF = "ESCF";
inline constexpr const char* kET = "ET";  // kinetic
inline constexpr const char* kEv = "Ev";  // one-electron minus kinetic
inline constexpr const char* kEJ = "EJ";  // fitted Coulomb
inline constexpr const char* kEx = "Ex";  // exchange
inline constexpr const char* kEc = "Ec";  // correlation with the local C6 part

}  // namespace qv::ks
