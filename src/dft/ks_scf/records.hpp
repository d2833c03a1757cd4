// Records the Kohn-Sham SCF and the drivers above it share (the work
// records of the fitted SCF are named in fitted_scf.hpp). Master only.
#pragma once

#include "molecule/molecule_basis/records.hpp"
#include "scf/kernels/records.hpp"
#include "dft/grids/records.hpp"
#include "molecule/atomic/records.hpp"

namespace qv::ks {

inline constexpr const char* kBasis = basis_rec::kBasis;      // orbital basis of the molecule
inline constexpr const char* kEcp = basis_rec::kECP;          // core potentials, when the molecule has them
inline constexpr const char* kFitBasis = basis_rec::kBasis2;  // fit basis
// Fit vectors of the fitted-density models (m each): density coefficients,
// potential vectors, the atomic reference density.
inline constexpr const char* kFitDa = atomic_rec::kDa;
inline constexpr const char* kFitDb = atomic_rec::kDb;
inline constexpr const char* kFitFa = hf::kFitFa;
inline constexpr const char* kFitFb = hf::kFitFb;
inline constexpr const char* kAtomicD = rec::kAtomicD;
inline constexpr const char* kFitD = hf::kFitD;        // total fitted density (closed shell: da)
inline constexpr const char* kInvA = hf::kInvA;     // factorised fit metric, packed
// Energy components of the last SCF (8 each, hartree).
inline constexpr const char* kESCF = hf::kEscf;
inline constexpr const char* kET = hf::kET;  // kinetic
inline constexpr const char* kEv = hf::kEv;  // one-electron minus kinetic
inline constexpr const char* kEJ = hf::kEJ;  // fitted Coulomb
inline constexpr const char* kEx = hf::kEx;  // exchange
inline constexpr const char* kEc = hf::kEc;  // correlation with the local C6 part

}  // namespace qv::ks
