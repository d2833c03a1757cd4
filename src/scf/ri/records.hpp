// Records of the density-fitted road: names, shapes and who writes them.
// n orbital-basis functions, m fit functions; packed matrices are lower
// triangles by rows (element (i, j), j <= i, at i(i+1)/2 + j).
//
// Half-transformed record ((f | nu o) for the owned functions nu, written
// per process by riRmon or VffoI): the index-record header of
// integrals/two_electron/fit_integral_records.hpp, then per owned shell
// k_f and its fit-shell list (nfs + 1 int32) and, per function nu of the
// shell, an o x u matrix (f fastest over the u listed fit functions).
#pragma once

#include "molecule/molecule_basis/records.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv::fit {

// 3 m(m+1)/2: slot 0 the inverse metric (with invert=0 its L D L^T factor,
// metric_factor.hpp), slot 2 the metric
inline constexpr const char* kMetric = "VMM";
inline constexpr const char* kMetricDensity = "PMM";  // m(m+1)/2: dE/dV of the last SCF
inline constexpr const char* kShiftedMetricTerm = "PMMs";  // m(m+1)/2 (master): the shifted mode's term, within one call
inline constexpr const char* kMoments = "s";     // 4 m: integral, x, y, z moments of every fit function (M)
inline constexpr const char* kFitShells = "mm_b";  // nfs + 1 int32: first fit function of every fit shell
inline constexpr const char* kIndex = "IMNN";    // per process: three-index index record
// per process: three-index value record; after a gradient-flagged SCF on
// stored integrals it holds the gradient density, no integrals.
inline constexpr const char* kValues = "VMNN";
// per process, with "magnetic" set: the field derivatives of the three-index
// integrals (magnetic_three_index.hpp: three arrays per function, x, y, z).
inline constexpr const char* kMagneticIndex = "IhMNN";
inline constexpr const char* kMagneticValues = "VhMNN";
inline constexpr const char* kDensityJ = hf::kDJ;    // 2 n(n+1)/2: total density of the direct Coulomb
inline constexpr const char* kCoefficientsJ = "dJ";  // 2 m: fit coefficients of the direct Coulomb
inline constexpr const char* kHalfA = "VmnoA";   // per process: half-transformed alpha orbitals
inline constexpr const char* kHalfB = "VmnoB";
inline constexpr const char* kExchangeA = "FKnoA";  // na n (M): -K C over the occupied alpha orbitals
inline constexpr const char* kExchangeB = "FKnoB";
// Gradient densities of the SCF (rihf_solvers.hpp): the occupied (f|ik) and
// dE/d(f|ik) per process (mo_transforms.hpp layout), dE/d(f|nu k) in the
// half-transformed layout.
inline constexpr const char* kOccupiedA = "VmooA";
inline constexpr const char* kOccupiedB = "VmooB";
inline constexpr const char* kOccupiedDensityA = "PmooA";
inline constexpr const char* kOccupiedDensityB = "PmooB";
inline constexpr const char* kHalfDensityA = "PmnoA";
inline constexpr const char* kHalfDensityB = "PmnoB";
// Work records of the CIS start data (created and freed within one call).
inline constexpr const char* kCisDiagonal = "itE0";  // v (master): orbital-energy differences
inline constexpr const char* kCisTrial = hf::kItX;      // B v (master): start vectors
inline constexpr const char* kCisProducts = hf::kItY;   // B v (master)
inline constexpr const char* kCisHalfA = "Vman";     // per process: (f | nu i), active alpha
inline constexpr const char* kCisHalfB = "Vmbn";
inline constexpr const char* kCisOccA = "Vmaa";      // per process: (f | j i), active alpha
inline constexpr const char* kCisOccB = "Vmbb";
inline constexpr const char* kBasis = basis_rec::kBasis;      // orbital basis
inline constexpr const char* kFitBasis = basis_rec::kBasis2;  // fit basis
inline constexpr const char* kEcp = basis_rec::kECP;          // core potentials, when there are any
// Process tables of the direct fitted integrals (master, the driver's).
inline constexpr const char* kAtomProcesses = hf::kKpr;      // natom int32
inline constexpr const char* kAtomPairProcesses = hf::kKrr;  // natom natom int32
// Theory RIHFDF: exchange-correlation potential matrices of the SCF density
// (df_Vnn fills slots 0 and 1; master).
inline constexpr const char* kPotentialsA = "df_Va";  // kPotentialSlots n(n+1)/2
inline constexpr const char* kPotentialsB = "df_Vb";
inline constexpr int kPotentialSlots = 16;
// Work records of riVm_df6_test (m each, created and freed within one call).
inline constexpr const char* kTestDa = "da_tmp";
inline constexpr const char* kTestDb = "db_tmp";
inline constexpr const char* kTestVa = "va_tmp";
inline constexpr const char* kTestVb = "vb_tmp";
inline constexpr const char* kNaturalOrbitals = hf::kCo;  // n n (master): natural orbitals of the correlated density
inline constexpr const char* kOccupations = hf::kOn;      // n (master): their occupation numbers, descending

// Auxiliary charges of "Basis3" (task FUNCTIONAL; m = "esp_na"); sized by
// the task, read and written by the fitted HF driver on every energy.
inline constexpr const char* kEspQa = "esp_qa";  // m: charges of the auxiliary functions (the task writes them)
inline constexpr const char* kEspVa = "esp_va";  // m: projections sum D (k|mn) of the density "D"
inline constexpr const char* kEspV = "esp_V";    // m(m+1)/2: Coulomb metric (k|l) of "Basis3", packed
inline constexpr const char* kEspH = "esp_H";    // n(n+1)/2 (master, freed at once): potential matrix of the charges

// Slots of the metric record.
inline constexpr int kInverseSlot = 0;
inline constexpr int kMetricSlot = 2;
inline constexpr int kMetricSlots = 3;

// Defaults of the inversion ("invert", "vcut" of $integral): the reader's.
inline constexpr double kDefaultShift = rec::kVcutDefault;  // 2^-16

// Work records of the fitted MP2 gradient's response equations ("ri." family).
inline constexpr const char* kRiA = "ri.A";
inline constexpr const char* kRiD0 = "ri.D0";
inline constexpr const char* kRiFJnn = "ri.FJnn";
inline constexpr const char* kRiX = "ri.X";
inline constexpr const char* kRiXK = "ri.XK";
inline constexpr const char* kRiXY = "ri.XY";
inline constexpr const char* kRiXZ = "ri.XZ";
inline constexpr const char* kRiYK = "ri.YK";
inline constexpr const char* kRiZ = "ri.Z";
// Work records of the correlation-potential weight ladder.
inline constexpr const char* kLadderFa = hf::kItFa;
inline constexpr const char* kLadderFb = hf::kItFb;
inline constexpr const char* kLadderVa = hf::kItVa;
inline constexpr const char* kLadderVb = hf::kItVb;
inline constexpr const char* kLadderUa = hf::kItUa;
inline constexpr const char* kLadderUb = hf::kItUb;
inline constexpr const char* kLadderDa = hf::kItDa;
inline constexpr const char* kLadderDb = hf::kItDb;
inline constexpr const char* kLadderHa = hf::kItHa;
inline constexpr const char* kLadderHb = hf::kItHb;
inline constexpr const char* kLadderXa = hf::kItXa;
inline constexpr const char* kLadderXb = hf::kItXb;
inline constexpr const char* kLadderYa = hf::kItYa;
inline constexpr const char* kLadderYb = hf::kItYb;
inline constexpr const char* kLadderC0a = hf::kItC0a;
inline constexpr const char* kLadderC0b = hf::kItC0b;
inline constexpr const char* kLadderG = hf::kItG;
inline constexpr const char* kLadderX = kCisTrial;
inline constexpr const char* kLadderY = kCisProducts;

}  // namespace qv::fit

namespace qv::fit {

// The MP2 with a density-functional zero-order Fock matrix (mp2_dft_fock.cpp).
// Master, created and freed in stack order within one call: the reference
// density of the exchange-correlation term and F + V_xc per spin (packed),
// the AO occupied-occupied second-order density (packed), the occupation
// changes (N), the orbital-gradient matrices (N x N), the energy-weighted
// densities (packed, orbital basis), the right-hand side, and the parameter
// derivatives of the _PARAM word. Per process: the half transforms and the
// (m|ai) blocks with their amplitude intermediates and back transforms.
inline constexpr const char* kDftDa0 = hf::kGradDa0;
inline constexpr const char* kDftDb0 = hf::kGradDb0;
inline constexpr const char* kDftFa0 = hf::kFa0;
inline constexpr const char* kDftFb0 = hf::kFb0;
inline constexpr const char* kDftDa1 = hf::kGradDa1;
inline constexpr const char* kDftDb1 = hf::kGradDb1;
inline constexpr const char* kDftPa = "ri.pa";
inline constexpr const char* kDftPb = "ri.pb";
inline constexpr const char* kDftYa = hf::kYa;
inline constexpr const char* kDftYb = hf::kYb;
inline constexpr const char* kDftWa = hf::kWa;
inline constexpr const char* kDftWb = hf::kWb;
inline constexpr const char* kDftZ = "Z";
inline constexpr const char* kDftGxc = hf::kGxc;
inline constexpr const char* kDftRmna = "ri.Rmna";
inline constexpr const char* kDftRmnb = "ri.Rmnb";
inline constexpr const char* kDftRmva = "ri.Rmva";
inline constexpr const char* kDftRmvb = "ri.Rmvb";
inline constexpr const char* kDftPmva = "ri.Pmva";
inline constexpr const char* kDftPmvb = "ri.Pmvb";
inline constexpr const char* kDftQmva = "ri.Qmva";
inline constexpr const char* kDftQmvb = "ri.Qmvb";
inline constexpr const char* kDftPmna = "ri.Pmna";
inline constexpr const char* kDftPmnb = "ri.Pmnb";

// The relaxed MP2 density's master work records per spin (EriMP2 and the
// local pair-fit MP2 of scf/local, which names them after these): the
// second-order and energy-weighted densities (packed, orbital basis), the
// diagonal (N), the orbital-gradient matrices (N x N), the reference
// density (packed), the "no" exchange form and C P (N x N).
inline constexpr const char* kMp2Da = "ri.Da";
inline constexpr const char* kMp2Db = "ri.Db";
inline constexpr const char* kMp2Wa = "ri.Wa";
inline constexpr const char* kMp2Wb = "ri.Wb";
inline constexpr const char* kMp2Ya = "ri.Ya";
inline constexpr const char* kMp2Yb = "ri.Yb";
inline constexpr const char* kMp2D0a = "ri.D0a";
inline constexpr const char* kMp2D0b = "ri.D0b";
inline constexpr const char* kMp2Fna = "ri.Fna";
inline constexpr const char* kMp2Fnb = "ri.Fnb";
inline constexpr const char* kMp2Dna = "ri.Dna";
inline constexpr const char* kMp2Dnb = "ri.Dnb";
// The (m|ij) blocks of the occupied orbitals of one spin (per process), and
// the exchange's SCF-orbital half kept over the response equations.
inline constexpr const char* kMp2Rmaa = "ri.Rmaa";
inline constexpr const char* kMp2Rmbb = "ri.Rmbb";
inline constexpr const char* kMp2Kmna = "ri.Kmna";
inline constexpr const char* kMp2Kmnb = "ri.Kmnb";

}  // namespace qv::fit
