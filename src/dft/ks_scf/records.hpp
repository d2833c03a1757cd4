// Records the Kohn-Sham SCF and the drivers above it share (the work
// records of the fitted SCF are named in fitted_scf.hpp). Master only.
#pragma once

#include "molecule/molecule_basis/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv::ks {

inline constexpr const char* kBasis = basis_rec::kBasis;      // orbital basis of the molecule
inline constexpr const char* kEcp = basis_rec::kECP;          // core potentials, when the molecule has them
inline constexpr const char* kFitBasis = basis_rec::kBasis2;  // fit basis
// Fit vectors of the fitted-density models (m each): density coefficients,
// potential vectors, the atomic reference density.
inline constexpr const char* kFitDa = "da";
inline constexpr const char* kFitDb = "db";
inline constexpr const char* kFitFa = "fa";
inline constexpr const char* kFitFb = "fb";
inline constexpr const char* kAtomicD = "atomic_d";
inline constexpr const char* kFitD = "d";        // total fitted density (closed shell: da)
inline constexpr const char* kInvA = "invA";     // factorised fit metric, packed
// Energy components of the last SCF (8 each, hartree).
inline constexpr const char* kESCF = hf::kEscf;
inline constexpr const char* kET = hf::kET;  // kinetic
inline constexpr const char* kEv = hf::kEv;  // one-electron minus kinetic
inline constexpr const char* kEJ = hf::kEJ;  // fitted Coulomb
inline constexpr const char* kEx = hf::kEx;  // exchange
inline constexpr const char* kEc = hf::kEc;  // correlation with the local C6 part

}  // namespace qv::ks
