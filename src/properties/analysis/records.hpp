// Records the analyses read, write and free, beside those of the SCF road
// (scf/kernels/records.hpp) and the run-wide ones (runtime/records.hpp).
// n basis functions, npack = n(n+1)/2, nf fit functions. Scratch records are
// created and freed on the master in reverse order.
#pragma once

#include "dft/grids/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"
#include "molecule/atomic/records.hpp"

namespace qv::props {

// Bases of the molecule record.
inline constexpr const char* kBasis = basis_rec::kBasis;    // orbital basis
inline constexpr const char* kBasis2 = basis_rec::kBasis2;  // fit basis ("fit" key)
inline constexpr const char* kGrid = rec::kGridRecord;      // integration grid of the SCF
inline constexpr const char* kSGrid = rec::kSGrid;  // grid set of the TEST_PS1 check (scratch)

// Matrices of the SCF that the analyses read (see scf/kernels/records.hpp).
inline constexpr const char* kS = hf::kS;
inline constexpr const char* kSxyz = hf::kSxyz;
inline constexpr const char* kCa = hf::kCa;
inline constexpr const char* kCb = hf::kCb;
inline constexpr const char* kEa = hf::kEa;
inline constexpr const char* kEb = hf::kEb;
inline constexpr const char* kDa = hf::kDa;
inline constexpr const char* kDb = hf::kDb;
inline constexpr const char* kD = hf::kD;
inline constexpr const char* kFa = hf::kFa;
inline constexpr const char* kFb = hf::kFb;
inline constexpr const char* kET = hf::kET;
inline constexpr const char* kEv = hf::kEv;
inline constexpr const char* kEJ = hf::kEJ;
inline constexpr const char* kEx = hf::kEx;
inline constexpr const char* kEc = hf::kEc;
inline constexpr const char* kQ1 = hf::kQ1;  // 8: small-component charge of a four-component run

// Fitted-density records of the DFT road (Plot).
inline constexpr const char* kFitDa = atomic_rec::kDa;  // nf: alpha fit coefficients
inline constexpr const char* kFitDb = atomic_rec::kDb;
inline constexpr const char* kNfit = basis_rec::kNfit;  // 4: fit functions of the last fit

// Scratch of the printers.
inline constexpr const char* kF = "F";                // npack: S C diag(e) C^T S of a restricted run
inline constexpr const char* kCnf = hf::kCnf;         // n x K: atomic functions (MINIMAL0, MINIMAL)
inline constexpr const char* kCma = "Cma";            // projected alpha orbitals
inline constexpr const char* kCmb = "Cmb";
inline constexpr const char* kEma = "ema";
inline constexpr const char* kEmb = "emb";
inline constexpr const char* kCm = "Cm";
inline constexpr const char* kEm = "em";
inline constexpr const char* kCoA = "Co_a";           // natural orbitals of each spin and occupations
inline constexpr const char* kCoB = "Co_b";
inline constexpr const char* kOnA = "on_a";
inline constexpr const char* kOnB = "on_b";
inline constexpr const char* kCo = hf::kCo;  // natural orbitals of a correlated density (its writer)
inline constexpr const char* kOn = hf::kOn;
inline constexpr const char* kLocCna = hf::kLocCna;     // localised occupied orbitals
inline constexpr const char* kLocCnb = "loc_Cnb";
inline constexpr const char* kAtomOfFunction = basis_rec::kAtomFunctions;  // atom of each basis function (Spop)
inline constexpr const char* kNbfCounts = "nbf";      // names of the printed basis-count groups
inline constexpr const char* kNdfCounts = "ndf";
inline constexpr const char* kSdfCounts = "sdf";

// Density fit (fit_Dnn): metric, fit vector and the fit's overlap vector.
inline constexpr const char* kFitA = "fit_A";
inline constexpr const char* kFitV = "fit_v";
inline constexpr const char* kFitS = "fit_s";
inline constexpr const char* kFitQ = "fit_Q";   // atoms: nuclear charges
inline constexpr const char* kFitQn = "fit_q";  // nf: each function's multipole moment (its radial value)
inline constexpr const char* kFitW = "fit_W";   // nf(nf + 1)/2: the fit-response kernel (D2F1)
inline constexpr const char* kDFit = "D_fit";   // 4 npack: D and its field derivatives (task D1FIT)
inline constexpr const char* kFitL = "fit_l";   // 4 int32 per function: atom, l, radial index, component
// Scratch of the four-component self-energy of fit_Dnn ("four" != 0), freed
// in reverse order: pair estimates (master), each process's four-index
// integrals, 2 J(D) and -K(D) (master, npack each).
inline constexpr const char* kFitEstimates = "fit_QNN";
inline constexpr const char* kFitIntegrals = "fit_VNNNN";
inline constexpr const char* kFitJ = "fit_J";
inline constexpr const char* kFitK = "fit_K";

// Electrostatic potential on surface points.
inline constexpr const char* kEspN = hf::kEspN;      // 4: point count (negative: place on the next energy)
inline constexpr const char* kEspD = hf::kEspD;      // 16: level and probe exponent of the surface
inline constexpr const char* kEspRwg = hf::kEspRwg;  // 7 per point (isodens)
inline constexpr const char* kEspV = hf::kEspV;      // 4 per point: potential and field
inline constexpr const char* kEspQ = hf::kEspQ;      // 1 per point: charges entering the next SCF
inline constexpr const char* kEspU1 = "esp_u1";    // n: unperturbed potentials (POTENTIAL)
inline constexpr const char* kEspU2 = "esp_u2";    // n x n rows dV/dq_i, then packed symmetrised
inline constexpr const char* kEspAuxU1 = "esp_U1";  // m: unperturbed projections (FUNCTIONAL)
inline constexpr const char* kEspAuxU2 = "esp_U2";  // m x m rows d va/d qa_k, then packed symmetrised

// Per-atom parameters of the task NSS_NUM (the SCF input reader makes the first four).
inline constexpr const char* kNsN = "ns_n";    // int32: parameters (atoms)
inline constexpr const char* kNsI = "ns_i";    // int32: the parameter displaced, -1 none
inline constexpr const char* kNsD = "ns_d";    // double: the step
inline constexpr const char* kNsV = "ns_v";    // n: the vector an energy method leaves
inline constexpr const char* kNsE1 = "ns_e1";  // n + 1: energies, undisplaced first
inline constexpr const char* kNsV1 = "ns_v1";  // n (n + 1): vectors, undisplaced first

// Task ISOGRID.
inline constexpr const char* kIsoR = "iso_r";  // 14n: positions, frames (t1, t2, normal), curvatures
inline constexpr const char* kIsoC = "iso_c";  // 3m: the unique centres

// Task NUMERIC.
inline constexpr const char* kRadial = "Radial";  // 32 per atom (grid headers), radii, reserved int32 per knot
inline constexpr const char* kNa = hf::kNa;       // int32 pair: alpha electrons, those of the first fragment

// Grid accuracy test (TEST_GRID2): integrals on the grid against exact ones.
inline constexpr const char* kGridVnnnn = hf::kVnnnn;
inline constexpr const char* kGridVtmp = "V_tmp";
inline constexpr const char* kGridQtmp = "Q_tmp";

}  // namespace qv::props
