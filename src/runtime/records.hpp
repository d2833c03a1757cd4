// Names and widths (bytes) of the control records and the other run-wide records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qv::rec {

// Control records (written by Input0 on the master).
inline constexpr const char* kTask = "task";          // 64: upper-cased task word
inline constexpr const char* kTheory = "theory";      // 64: upper-cased theory word
inline constexpr const char* kA137 = "a137";          // 8: speed of light, a.u.
// The speeds of light "a137" holds: OLD (the default) and NEW, a.u.
inline constexpr double kA137Old = 137.0359895;
inline constexpr double kA137New = 137.035999173;
inline constexpr const char* kFit = "fit";            // 4: fit code (a letter's code or 0)
inline constexpr const char* kState = "state";        // 12: state, state, number of states
inline constexpr const char* kWeight = "weight";      // 8 x states: normalised weights
// The count n of "state = k n" as given (-1 left out or given -1), the position of the last weight
// given (0 none) and its value as given: the settled "state" and "weight" cannot tell these from the
// defaults (written by Input0, read by the $scf reader and the in-memory path).
inline constexpr const char* kStateGiven = "state_given";
struct StateGiven {
  int32_t count;
  int32_t weights;  // weight(i) given up to i = weights
  double weight;    // weight(weights)
};
static_assert(sizeof(StateGiven) == 16);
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
// 4: non-zero while a driver keeps the grid of its reference structure for every displaced one
// (the numerical Hessian): the spheres then do not turn with the molecule, and gradients leave out
// the turn (written by numerical_hessian.cpp, read by the TDDFT state gradient)
inline constexpr const char* kGridKept = "grid_kept";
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
// What "Dipole" holds for the energy of the evaluation (int32, runtime/result_dipole.hpp).
inline constexpr const char* kDipoleOf = "DipoleOf";  // 4

// Records read by the energy dispatcher.
inline constexpr const char* kNatom = "Natom";        // 8: atoms, atoms of the first fragment
inline constexpr const char* kScfData = "scf_data";   // 184: electronic-structure settings (ScfSettings)
inline constexpr const char* kDirect = "direct";      // 4: -255 and -2047 select special paths
inline constexpr const char* kMolecule = "Molecule";

// The layout of "scf_data": written once by the $scf reader (control/input_scf.cpp), read on the
// master by every SCF and post-SCF stage, and broadcast as bytes where the callers divide the work.
// The byte layout is fixed (the record store and message passing carry it as bytes); the
// static_asserts below hold each member at its offset.
struct ScfSettings {
  double temperature;     // 0: electronic temperature of the smeared occupations
  double fraction;        // 8: fractional occupation
  double wv;              // 16
  double aw;              // 24
  double convergence[2];  // 32: energy and density thresholds
  double xmax;            // 48: step bound
  double quarter;         // 56: fixed 0.25
  double eemin;           // 64
  double cutoffs[2];      // 72: integral cut-offs
  double fit_cutoffs[2];  // 88: fit cut-offs
  int32_t atoms;          // 104: number of atoms
  int32_t na;             // 108
  int32_t nb;             // 112
  int32_t core;           // 116
  int32_t nbf;            // 120
  int32_t nfit;           // 124
  int32_t hamiltonian;    // 128: relativistic level; >= 2 four-component
  int32_t necp;           // 132: first value of "Necp"
  int32_t restricted;     // 136
  int32_t ttype;          // 140
  int32_t iterations[2];  // 144: first and second iteration limits
  int32_t n1;             // 152: 3 max(n1, 2)
  int32_t procedure;      // 156: -1 DIIS, 1, 2
  int32_t diagm;          // 160: diagonalisation choice
  int32_t d1small;        // 164: 0 or 1
  int32_t invert;         // 168: fit inversion mode
  int32_t mab[2];         // 172
  int32_t reserved;       // 180: 0
};
static_assert(std::is_standard_layout_v<ScfSettings> && std::is_trivially_copyable_v<ScfSettings>);
static_assert(sizeof(ScfSettings) == 184);
static_assert(offsetof(ScfSettings, temperature) == 0 && offsetof(ScfSettings, fraction) == 8 &&
              offsetof(ScfSettings, wv) == 16 && offsetof(ScfSettings, aw) == 24 &&
              offsetof(ScfSettings, convergence) == 32 && offsetof(ScfSettings, xmax) == 48 &&
              offsetof(ScfSettings, quarter) == 56 && offsetof(ScfSettings, eemin) == 64 &&
              offsetof(ScfSettings, cutoffs) == 72 && offsetof(ScfSettings, fit_cutoffs) == 88);
static_assert(offsetof(ScfSettings, atoms) == 104 && offsetof(ScfSettings, na) == 108 &&
              offsetof(ScfSettings, nb) == 112 && offsetof(ScfSettings, core) == 116 &&
              offsetof(ScfSettings, nbf) == 120 && offsetof(ScfSettings, nfit) == 124 &&
              offsetof(ScfSettings, hamiltonian) == 128 && offsetof(ScfSettings, necp) == 132 &&
              offsetof(ScfSettings, restricted) == 136 && offsetof(ScfSettings, ttype) == 140 &&
              offsetof(ScfSettings, iterations) == 144 && offsetof(ScfSettings, n1) == 152 &&
              offsetof(ScfSettings, procedure) == 156 && offsetof(ScfSettings, diagm) == 160 &&
              offsetof(ScfSettings, d1small) == 164 && offsetof(ScfSettings, invert) == 168 &&
              offsetof(ScfSettings, mab) == 172 && offsetof(ScfSettings, reserved) == 180);

// The values the $scf and $integral reader (control/input_scf.cpp) settles on for a key left
// out, declared once for it and for the stages that tell a given value from the default.
inline constexpr double kCutijDefault = 1e-10;      // cutij: the first cut-off
inline constexpr double kCutijFactor = 100.0;       // the second, this times the first
inline constexpr double kCutijFactorDft = 10000.0;  // the same for DFT theories
inline constexpr double kVcutDefault = 0x1p-16;     // vcut: both values, 2^-16
inline constexpr int32_t kInvertDefault = 2;        // invert: the shifted inverse
// convergence: the second (density) value of a given first c, unless given.
constexpr double density_threshold(double c) { return 1000.0 * c > 0.001 ? 1000.0 * c : 0.001; }

// "scf_data" of this process's record store (the master's, where the record lives).
ScfSettings read_scf_settings();
// Only the bytes of one member (offsetof(ScfSettings, member), its size): the store counts the
// bytes each read moves, and the run's closing report prints that count.
void read_scf_setting(std::size_t offset, void* value, std::size_t bytes);
void write_scf_settings(const ScfSettings& s);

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
