// Records of the Hartree-Fock road: names, shapes and who writes them.
// n basis functions, npack = n(n+1)/2; packed matrices are lower triangles by
// rows, orbital records hold n orbitals of n coefficients one after another.
// (M) marks records written on the master only.
#pragma once
#include <cstdint>
#include "runtime/records.hpp"

namespace qv::hf {

// One-electron matrices (intSTV, M).
inline constexpr const char* kS = "S";        // npack: overlap
inline constexpr const char* kH = "H";        // npack: core Hamiltonian (T + V + field term)
inline constexpr const char* kT = "T";        // npack: kinetic energy
inline constexpr const char* kSxyz = "Sxyz";  // 9 npack: x, y, z, xx, yy, zz, xy, xz, yz about the origin
inline constexpr const char* kAtomFunctions = "nr_b";   // atoms + 1 int32: first function of each atom
inline constexpr const char* kShellFunctions = "nn_b";  // shells + 1 int32 in n + 1: first function of each shell
inline constexpr const char* kS12 = "S12";    // 2 npack: S^(1/2), then S^(-1/2) (diagSnn, M)

// Four-index integrals (intVI): the shell-pair estimates (M) and each
// process's integral blocks.
inline constexpr const char* kEstimates = "QNN";   // nsh(nsh+1)/2 doubles
inline constexpr const char* kIntegrals = rec::kVNNNN;
inline constexpr const char* kMagneticIntegrals = "VhNNNN";  // magnetic-field derivative integrals (stored runs with the NMR request)
inline constexpr const char* kResponseY = "mag.Y";  // 3 no (n - no): orbital response to the field (open_ and close_magnetic_response)

// The verdict of the last SCF (int32, M): 1 converged, 0 not, -1 no SCF
// since the energy dispatcher cleared it. Made by the reader of "scf" (a
// record made in the middle of a run could stand behind one that grows);
// every SCF loop writes it at its last pass when it exists, and the
// dispatcher passes no energy on as a result after a 0.
inline constexpr const char* kScfConverged = "scf_conv";

// Orbitals, densities and Fock matrices.
inline constexpr const char* kCa = rec::kCa;      // n x n (guess, solvers, sortCnc)
inline constexpr const char* kCb = "Cb";      // n x n; not kept in restricted runs
inline constexpr const char* kEa = rec::kEa;      // n orbital energies
inline constexpr const char* kEb = "eb";
inline constexpr const char* kDa = "Da";      // npack: sum over occupied alpha C C^T
inline constexpr const char* kDb = "Db";
inline constexpr const char* kD = "D";        // npack: Da + Db
inline constexpr const char* kW = "W";        // npack: energy-weighted density (scfWnn)
inline constexpr const char* kFa = rec::kFa;      // npack: Fock matrices
inline constexpr const char* kFb = "Fb";
inline constexpr const char* kFJ = "FJ";      // npack: Coulomb, then H + J after scfEnn
inline constexpr const char* kCcore = "C_core";  // n x K core functions of the atoms (basCnc, M)
inline constexpr const char* kCcoreK = "C_core_K";  // int32 K: the columns of "C_core" (basCnc, basC4nc, M)

// Work records of the rotation solver (EHFI), created and freed there (M).
inline constexpr const char* kScfCa0 = "scfCa0";  // n x n working alpha orbitals
inline constexpr const char* kScfCb0 = "scfCb0";  // n x n working beta orbitals
inline constexpr const char* kScfG = "scfG";      // 3 R: gradient, previous gradient, previous H g
inline constexpr const char* kScfX = "scfX";      // R: the step
inline constexpr const char* kScfZ = "scfZ";      // (2 L + 1) R: preconditioner and update pairs

// Work records of the direct solver (EHF) besides scfG, scfX, scfZ (M).
inline constexpr const char* kFKa = "FKa";  // npack: -K(Da) of the current pass
inline constexpr const char* kFKb = "FKb";  // npack: -K(Db)

// Work records of the DIIS solver (EHFI_diis), created and freed there (M).
inline constexpr const char* kDiisFa = "diisFa";  // M npack: ring of Fock matrices
inline constexpr const char* kDiisFb = "diisFb";
inline constexpr const char* kDiisGa = "diisGa";  // M npack: ring of error vectors
inline constexpr const char* kDiisGb = "diisGb";
inline constexpr const char* kDiisCa = "diisCa";  // n x n reference orbitals of the error vectors
inline constexpr const char* kDiisCb = "diisCb";
inline constexpr int kDiisVectors = 8;            // stored Fock matrices of the stored-integral DIIS

// Result records (M): doubles.
inline constexpr const char* kEscf = "ESCF";  // Enn + E1 + EJ + Ex
inline constexpr const char* kET = "ET";      // tr(D T)
inline constexpr const char* kEv = "Ev";      // E1 - T
inline constexpr const char* kEJ = "EJ";
inline constexpr const char* kEx = "Ex";
inline constexpr const char* kEc = "Ec";      // Energy - ESCF
inline constexpr int kDipoleValues = 9;       // "Dipole": x, y, z, xx, yy, zz, xy, xz, yz

// Integral block record, one per process (written by the four-index
// drivers, read by the Coulomb and exchange builders): int64 block count B,
// int64 value count V, int32 largest block L, int32 shell count nsh, int32
// first function of every shell (nsh + 1, the last n); then B entries, each
// one 8-byte word of two int32 codes i + (j << 16), k + (l << 16) and the
// ni nj nk nl values of (ij|kl), shell i's function fastest, then j, k, l,
// halved once per coincidence i = j, k = l, (ij) = (kl).
namespace block_record {
inline constexpr int64_t kBlocks = 0;    // int64
inline constexpr int64_t kValues = 8;    // int64
inline constexpr int64_t kLargest = 16;  // int32
inline constexpr int64_t kShells = 20;   // int32
inline constexpr int64_t kTable = 24;    // int32 x (nsh + 1)
inline constexpr int kShellBits = 16;
inline constexpr int32_t kShellMask = 0xffff;
}  // namespace block_record

// Further names of the Hartree-Fock road, with who writes and reads them.
inline constexpr const char* kD1mag = "D1mag";  // named in hf_energy.cpp
inline constexpr const char* kF1mag = "F1mag";  // named in hf_energy.cpp
inline constexpr const char* kFh = "Fh";  // written in hf_energy.cpp
inline constexpr const char* kHh = "Hh";  // named in hf_energy.cpp
inline constexpr const char* kItDa = "itDa";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kItDb = "itDb";  // named in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kProjSfp = "proj_Sfp";  // written in hf_energy.cpp
inline constexpr const char* kProjSpp = "proj_Spp";  // written in hf_energy.cpp
inline constexpr const char* kProjWfp = "proj_Wfp";  // written in hf_energy.cpp
inline constexpr const char* kProjWpp = "proj_Wpp";  // written in hf_energy.cpp
inline constexpr const char* kSh = "Sh";  // named in hf_energy.cpp
inline constexpr const char* kSx = "Sx";  // named in grid_projected.cpp
inline constexpr const char* kT1Da = "t1.Da";  // named in external_correction.cpp
inline constexpr const char* kT1Db = "t1.Db";  // named in external_correction.cpp
inline constexpr const char* kT1Fa = "t1.Fa";  // named in external_correction.cpp
inline constexpr const char* kT1Fb = "t1.Fb";  // named in external_correction.cpp
inline constexpr const char* kWxyz = "Wxyz";  // written in hf_energy.cpp
inline constexpr const char* kKpr = "Kpr";  // written in fitted_energy.cpp, hf_energy.cpp
inline constexpr const char* kKrr = "Krr";  // written in fitted_energy.cpp, hf_energy.cpp
// written in input_scf.cpp; read in fragment_guess.cpp, orbital_guess.cpp, path_points.cpp
inline constexpr const char* kClosed = "closed";

// Names several stages share, declared here once; the stages' own constants alias them. Some
inline constexpr const char* kGuessCa = "guess_Ca";  // written in guess_input.cpp; named in input_guess.cpp
inline constexpr const char* kGuessEa = "guess_ea";  // written in guess_input.cpp
inline constexpr const char* kGuessNa = "guess_na";
// are scratch records of stages that never run at the same time and only share the name.
inline constexpr const char* kY = "Y";  // a work matrix of the SCF and of the Kohn-Sham Hessian
inline constexpr const char* kFitD = "d";  // total fitted density (closed shell: da)
inline constexpr const char* kFitFa = "fa";  // nf: potential fit coefficients; "fb" the beta ones
inline constexpr const char* kFitFb = "fb";
inline constexpr const char* kInvA = "invA";  // factorised fit metric, packed
}  // namespace qv::hf
