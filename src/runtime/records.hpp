// Names and widths (bytes) of the control records and the other run-wide records.
#pragma once
#include <cstdint>

namespace qv::rec {

// Control records (written by Input0 on the master).
inline constexpr const char* kTask = "task";          // 64: upper-cased task word
inline constexpr const char* kTheory = "theory";      // 64: upper-cased theory word
inline constexpr const char* kA137 = "a137";          // 8: speed of light, a.u.
inline constexpr const char* kFit = "fit";            // 4: fit code (a letter's code or 0)
inline constexpr const char* kState = "state";        // 12: state, state, number of states
inline constexpr const char* kWeight = "weight";      // 8 x states: normalised weights
inline constexpr const char* kFour = "four";          // 4: relativistic level
inline constexpr const char* kNuc = "nuc";            // 4: nucleus model code
inline constexpr const char* kDual = "dual";          // 4: second orbital basis needed
inline constexpr const char* kField = "field";        // 24: external field
inline constexpr const char* kNumNd = "num_nd";       // 4: displacements per coordinate (0 analytic)
inline constexpr const char* kNumDx = "num_dx";       // 8: displacement length
inline constexpr const char* kNumKd = "num_kd";       // 12: first, last step and a third value
inline constexpr const char* kNwave = "nwave";        // 4: number of wavelengths
inline constexpr const char* kWave = "wave";          // 8 x max(1, nwave): photon energies, hartree
inline constexpr const char* kPolariz = "polariz";    // 8: request flag, frequency-dependent flag
inline constexpr const char* kPrint = "PRINT";        // 128: upper-cased print keys
inline constexpr const char* kNEval = "NEval";        // 4: evaluations done so far
inline constexpr const char* kGrid = "grid";          // 4
inline constexpr const char* kGridAdapt = "grid_adapt";  // 4: non-zero asks the next evaluation for a new grid
inline constexpr const char* kHaveE = "haveE";        // 12: energy, gradient, Hessian present for the start structure
inline constexpr const char* kMagnetic = "magnetic";  // 4: NMR request flag
inline constexpr const char* kScfSave = "scfsave";    // 128: orbital save file
inline constexpr const char* kNoSave = "nosave";      // 128: second save name
inline constexpr const char* kBfName = "bfname";      // 128: library file path

// Result records (doubles; written by the methods on the master).
inline constexpr const char* kEnergy = "Energy";      // 1
inline constexpr const char* kGradient = "Gradient";  // 3N
inline constexpr const char* kHessian = "Hessian";    // 3N(3N+1)/2, packed lower triangle
inline constexpr const char* kDipole = "Dipole";      // 3
inline constexpr const char* kPolarizability = "Polariz";  // 33
inline constexpr const char* kDipoleX = "DipoleX";    // 9N
inline constexpr const char* kPolarizX = "PolarizX";  // 99N
inline constexpr const char* kE6 = "E6";              // 2: second value a dispersion energy

// Records read by the energy dispatcher.
inline constexpr const char* kNatom = "Natom";        // 8: atoms, atoms of the first fragment
inline constexpr const char* kScfData = "scf_data";   // 184: electronic-structure settings
inline constexpr const char* kDirect = "direct";      // 4: -255 and -2047 select special paths
inline constexpr const char* kMolecule = "Molecule";

// Byte offsets inside "scf_data".
namespace scf_data {
inline constexpr int kBytes = 184;
inline constexpr int kConvergence = 32;  // 2 doubles: energy and density thresholds
inline constexpr int kCutoffs = 72;      // 2 doubles: integral cut-offs
inline constexpr int kFitCutoff = 88;    // double
inline constexpr int kNa = 108;          // int32
inline constexpr int kNb = 112;          // int32
inline constexpr int kCore = 116;        // int32
inline constexpr int kNbf = 120;         // int32
inline constexpr int kNfit = 124;        // int32
inline constexpr int kHamiltonian = 128; // int32: relativistic level; >= 2 four-component
inline constexpr int kRestricted = 136;  // int32
inline constexpr int kIterations = 144;  // int32: first iteration limit
inline constexpr int kTemperature = 0;   // double
inline constexpr int kFraction = 8;      // double
inline constexpr int kWv = 16;           // double
inline constexpr int kAw = 24;           // double
inline constexpr int kXmax = 48;         // double: step bound
inline constexpr int kQuarter = 56;      // double: fixed 0.25
inline constexpr int kEemin = 64;        // double
inline constexpr int kFitCutoff2 = 96;   // double: second fit cut-off
inline constexpr int kAtoms = 104;       // int32: number of atoms
inline constexpr int kNecp = 132;        // int32: first value of "Necp"
inline constexpr int kTtype = 140;       // int32
inline constexpr int kIterations2 = 148; // int32: second iteration limit
inline constexpr int kN1 = 152;          // int32: 3 max(n1, 2)
inline constexpr int kProcedure = 156;   // int32: -1 DIIS, 1, 2
inline constexpr int kDiagm = 160;       // int32: diagonalisation choice
inline constexpr int kD1small = 164;     // int32: 0 or 1
inline constexpr int kInvert = 168;      // int32: fit inversion mode
inline constexpr int kMab = 172;         // 2 int32
inline constexpr int kReserved = 180;    // int32: 0
}  // namespace scf_data

// Widths of the text records.
inline constexpr int kWordBytes = 64;
inline constexpr int kNameBytes = 128;

// Names several stages share, declared here once; the stages' own constants alias them. Some
// are scratch records of stages that never run at the same time and only share the name.
inline constexpr const char* kCa = "Ca";  // N x N orbital coefficients, master
inline constexpr const char* kEnn = "Enn";  // 8: nuclear repulsion
inline constexpr const char* kFa = "Fa";  // packed AO Fock matrix, master
inline constexpr const char* kVNNNN = "VNNNN";  // stored AO integrals, per process
inline constexpr const char* kEa = "ea";  // N orbital energies, master
inline constexpr const char* kScfIter = "scf_iter";  // written in input_scf.cpp
}  // namespace qv::rec
