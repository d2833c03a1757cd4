// Record names of the molecule and basis folder: the basis records (wrbas,
// rdbas), the ECP record, the atom list and the function counts written with
// them by the input readers.
// Each line: the name, who writes it and who reads it.
#pragma once

namespace qv::basis_rec {

inline constexpr const char* kAtoms = "Atoms";  // read in atomic_guess.cpp, input_scf.cpp; named in input_theory.cpp
// named in atomic_guess.cpp, bond_orders.cpp, fitted_energy.cpp and 9 more
inline constexpr const char* kBasis = "Basis";
inline constexpr const char* kBasis1 = "Basis1";  // named in hf_energy.cpp, input_theory.cpp
// named in atomic_guess.cpp, density_partition.cpp, fitted_energy.cpp and 3 more
inline constexpr const char* kBasis2 = "Basis2";
inline constexpr const char* kBasis3 = "Basis3";  // named in input_theory.cpp
// read in atomic_guess.cpp; named in fitted_energy.cpp, guess.cpp, hf_energy.cpp and 1 more
inline constexpr const char* kECP = "ECP";
inline constexpr const char* kEspNa = "esp_na";  // written in input_theory.cpp
// first function of each atom (n + 1 int32); read in scf_controls.cpp; named in input_theory.cpp, scf_analysis.cpp
inline constexpr const char* kAtomFunctions = "n_basis";
// first function of each atom in the second basis (n + 1 int32); named in input_theory.cpp
inline constexpr const char* kAtomFunctions1 = "n_basis1";
// first fit function of each atom (n + 1 int32); named in input_theory.cpp
inline constexpr const char* kAtomFitFunctions = "n_fit";
// written in input_theory.cpp; read in guess_input.cpp, input_scf.cpp, path_points.cpp
inline constexpr const char* kNbasis = "Nbasis";
// written in input_theory.cpp; read in input_scf.cpp, scf_controls.cpp
inline constexpr const char* kNbasis1 = "Nbasis1";
// written in ecp_input.cpp, input_theory.cpp, kinetic_grid_sets.cpp; read in atomic_guess.cpp, input_scf.cpp
inline constexpr const char* kNecp = "Necp";
inline constexpr const char* kNfit = "Nfit";  // written in input_theory.cpp; read in input_scf.cpp, scf_analysis.cpp

}  // namespace qv::basis_rec
