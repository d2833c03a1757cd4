// Record names of the SCF solvers and guesses: electron counts and SCF settings
// from the input, the guess records, the work records of the solvers and the
// records of the correlation-potential and grid-projected energies. Names of
// the whole Hartree-Fock road are in scf/kernels/records.hpp.
// Each line: the name, who writes it and who reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scf/kernels/records.hpp"

namespace qv::hf {

inline constexpr const char* kBnn = "Bnn";  // named in hf_energy.cpp
inline constexpr const char* kCiEcut = "ci_ecut";  // written in input_groups.cpp; read in scf_controls.cpp
inline constexpr const char* kCiNdiis = "ci_ndiis";  // written in input_groups.cpp; read in scf_controls.cpp
inline constexpr const char* kCiNiter = "ci_Niter";  // written in input_groups.cpp; read in scf_controls.cpp
inline constexpr const char* kCiV4 = "ci_v4";  // written in input_groups.cpp; read in scf_controls.cpp
// The values the $ci reader (input_groups.cpp) writes for ndiis and ecut left out.
inline constexpr int32_t kCiNdiisDefault[2] = {5, 8};
inline constexpr double kCiEcutDefault = 1e-08;
inline constexpr const char* kCnf = "Cnf";  // named in input_guess.cpp, scf_analysis.cpp
inline constexpr const char* kCo = "Co";  // written in hf_energy.cpp; named in scf_analysis.cpp
inline constexpr const char* kD0 = "D0";  // named in hf_energy.cpp
inline constexpr const char* kD1a = "D1a";  // named in hf_energy.cpp
inline constexpr const char* kD1b = "D1b";  // named in hf_energy.cpp
inline constexpr const char* kDa0 = "Da_0";  // named in task.cpp
inline constexpr const char* kDa1 = "Da_1";  // named in task.cpp
inline constexpr const char* kDb0 = "Db_0";  // named in task.cpp
inline constexpr const char* kDb1 = "Db_1";  // named in task.cpp
inline constexpr const char* kDJ = "DJ";  // named in grid_projected.cpp
inline constexpr const char* kDK = "DK";  // named in grid_projected.cpp
// written in input_groups.cpp; read in scf_analysis.cpp, scf_controls.cpp
inline constexpr const char* kEspD = "esp_d";
// written in hf_energy.cpp, input_groups.cpp; read in scf_analysis.cpp, scf_controls.cpp
inline constexpr const char* kEspN = "esp_n";
inline constexpr const char* kF0 = "F0";  // named in hf_energy.cpp
inline constexpr const char* kF1a = "F1a";  // named in hf_energy.cpp
inline constexpr const char* kF1b = "F1b";  // named in hf_energy.cpp
inline constexpr const char* kFK = "FK";  // named in grid_projected.cpp
// The Kohn-Sham SCF's carried starts in a field: the start of the last
// evaluation whose start was not turned (n x n each), its energy, dipole
// and field (7 doubles: the energy of that state at its field), and of the
// last evaluation whether its start was turned and its field (4 doubles).
// Written and read in field_turned_start.cpp.
inline constexpr const char* kFieldBranchCa = "field_branch_Ca";
inline constexpr const char* kFieldBranchCb = "field_branch_Cb";
inline constexpr const char* kFieldBranchE = "field_branch_E";
inline constexpr const char* kFieldLast = "field_last";
inline constexpr const char* kGuessCeN = "guess.ce_n";  // written in guess_input.cpp; read in input_guess.cpp
inline constexpr const char* kGuessG = "guess.g";  // written in guess_input.cpp; read in guess.cpp
inline constexpr const char* kGuessLoc = "guess.loc";  // written in guess_input.cpp; read in orbital_guess.cpp
inline constexpr const char* kGuessMix = "guess.mix";  // written in guess_input.cpp; read in orbital_guess.cpp
inline constexpr const char* kGuessType = "guess.type";  // written in guess_input.cpp; read in guess.cpp
inline constexpr const char* kGuessA = "guess_a";  // written in guess_input.cpp; read in guess.cpp
inline constexpr const char* kGuessCb = "guess_Cb";  // written in guess_input.cpp; named in input_guess.cpp
inline constexpr const char* kGuessEb = "guess_eb";  // written in guess_input.cpp
// written in guess_input.cpp; read in orbital_guess.cpp; named in guess.cpp
// written in guess_input.cpp; read in orbital_guess.cpp; named in guess.cpp
inline constexpr const char* kGuessNb = "guess_nb";
inline constexpr const char* kItFa = "itFa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItFb = "itFb";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItUa = "itUa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItUb = "itUb";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItVa = "itVa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItVb = "itVb";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItXa = "itXa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItXb = "itXb";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItYa = "itYa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItYb = "itYb";  // named in fitted_energy.cpp, hf_energy.cpp
// The rest of the correlation-potential ladder's work records (itVcHF):
// the model Hamiltonians, the reference orbitals, the orbital gradient and
// the trial and product vectors of its response solver.
inline constexpr const char* kItHa = "itHa";
inline constexpr const char* kItHb = "itHb";
inline constexpr const char* kItC0a = "itC0a";
inline constexpr const char* kItC0b = "itC0b";
inline constexpr const char* kItG = "itG";
inline constexpr const char* kItX = "itX";
inline constexpr const char* kItY = "itY";
inline constexpr const char* kNCov = "n_cov";  // written in hf_energy.cpp
inline constexpr const char* kNO1 = "n_o1";  // written in hf_energy.cpp
// written in input_theory.cpp; read in fragment_guess.cpp, orbital_guess.cpp; named in input_groups.cpp, input_scf.cpp,
// scf_controls.cpp
inline constexpr const char* kNa = "Na";
inline constexpr const char* kNactive = "Nactive";  // read in scf_controls.cpp; named in input_scf.cpp
// written in input_theory.cpp; read in fragment_guess.cpp, orbital_guess.cpp; named in input_groups.cpp, input_scf.cpp,
// scf_controls.cpp
inline constexpr const char* kNb = "Nb";
// written in input_theory.cpp; named in input_groups.cpp, input_scf.cpp, scf_controls.cpp
inline constexpr const char* kNcore = "Ncore";
inline constexpr const char* kOn = "on";  // written in hf_energy.cpp; named in scf_analysis.cpp
inline constexpr const char* kPsNg = "ps_ng";  // named in grid_projected.cpp
inline constexpr const char* kPsWg = "ps_wg";  // named in grid_projected.cpp
inline constexpr const char* kPsXg = "ps_xg";  // named in grid_projected.cpp
// written in input_groups.cpp, input_scf.cpp; read in guess_input.cpp
inline constexpr const char* kRestrict = "restrict";
// ScfGmax: created in input_scf.cpp; written in guess.cpp and by the Kohn-Sham SCFs, which read it
inline constexpr const char* kScfGmax = "scf_Gmax";
inline constexpr const char* kVAlg = "v_alg";  // written in input_scf.cpp; read in scf_controls.cpp
inline constexpr const char* kVTyp = "v_typ";  // written in input_scf.cpp; read in scf_controls.cpp
inline constexpr const char* kX1a = "X1a";  // named in hf_energy.cpp
inline constexpr const char* kX1b = "X1b";  // named in hf_energy.cpp
inline constexpr const char* kEspQ = "esp_q";  // written in input_groups.cpp; named in hf_energy.cpp
// written in input_groups.cpp; named in hf_energy.cpp, scf_analysis.cpp
inline constexpr const char* kEspRwg = "esp_rwg";
inline constexpr const char* kEspV = "esp_v";  // written in input_groups.cpp; named in hf_energy.cpp, scf_analysis.cpp

// Names several stages share, declared here once; the stages' own constants alias them. Some
inline constexpr const char* kLocEaa = "loc_Eaa";  // written in hf_energy.cpp
inline constexpr const char* kLocEbb = "loc_Ebb";  // written in hf_energy.cpp
// are scratch records of stages that never run at the same time and only share the name.
inline constexpr const char* kGradDa0 = "Da0";  // N(N+1)/2: alpha reference density; "Db0" the beta one (gradient densities)
inline constexpr const char* kGradDa1 = "Da1";
inline constexpr const char* kGradDb0 = "Db0";
inline constexpr const char* kGradDb1 = "Db1";
inline constexpr const char* kDnn = "Dnn";  // a density of basis functions (packed or square, by its writer)
inline constexpr const char* kFa0 = "Fa0";
inline constexpr const char* kFb0 = "Fb0";
inline constexpr const char* kFnn = "Fnn";  // a Fock-type matrix of basis functions (by its writer)
inline constexpr const char* kH0 = "H0";  // packed core Hamiltonian of the model
inline constexpr const char* kQ1 = "Q1";  // 8: small-component charge of a four-component run
inline constexpr const char* kRnnno = "Rnnno";  // (nn|n o) slices of a transformation
inline constexpr const char* kRnnoo = "Rnnoo";
inline constexpr const char* kVnnnn = "Vnnnn";  // this process's integral blocks (int4VI) or grid blocks
inline constexpr const char* kWa = "Wa";  // N(N+1)/2: energy-weighted matrix; "Wb" the beta one
inline constexpr const char* kWb = "Wb";
inline constexpr const char* kYa = "Ya";  // N x N: Lagrangian Y(mu, p); "Yb" the beta one
inline constexpr const char* kYb = "Yb";
inline constexpr const char* kFitDm = "dm";  // M fit coefficients of a density
inline constexpr const char* kGxc = "g_xc";
inline constexpr const char* kLocCna = "loc_Cna";  // localised occupied orbitals
inline constexpr const char* kFitVm = "vm";  // M values of a fitted Coulomb vector

// The layout of "scf_Gmax": the largest orbital gradient of the last SCF, which picks the grid a
// Kohn-Sham SCF starts on (fine below 0.1). Before the first SCF the guess writes its estimate
// (1 a start far from convergence, 0 a start near it); the $scf reader creates the record with
// kGmaxUnknown, the "far" value. The second double is an unused half that no stage reads: the
// record keeps its 16 bytes because the store's counts of bytes used and written are printed.
struct ScfGmax {
  double gradient;  // 0
  double unused;    // 8
};
static_assert(sizeof(ScfGmax) == 16 && offsetof(ScfGmax, gradient) == 0);
inline constexpr double kGmaxUnknown = 1.0;

}  // namespace qv::hf
