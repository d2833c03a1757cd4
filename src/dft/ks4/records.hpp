// Records of the four-component Kohn-Sham step with spin-orbit coupling over
// large and small components (master; doubles unless stated). n basis
// functions, nf fit functions, e = n(n+1)/2. Packed symmetric blocks keep
// (i, j), i <= j, at j(j+1)/2 + i; packed antisymmetric blocks (storage code
// 2) the same with (j, i) = -(i, j) and zero diagonal slots.
#pragma once

#include "runtime/records.hpp"
#include "dft/grids/records.hpp"
#include "dft/xc/records.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"
#include "molecule/atomic/records.hpp"

namespace qv::ks4 {

// Written by VDF4so: S_L then S_S (2e); the large-small coupling T (n x n,
// dense); the potential blocks V, W0, W^z, W^x, W^y (5e).
inline constexpr const char* kSoS = "test.S";
inline constexpr const char* kSoT = "test.T";
inline constexpr const char* kSoV = "test.V";
// Written by occD4nn: the density blocks D0 .. D4 paired with those of "test.V" (5e).
inline constexpr const char* kSoD = "test.D";
// Written by diagF4nn: 4n spinors of 4n complex coefficients (groups La, Sa,
// Lb, Sb of n each; the 2n electronic ones first, each half by ascending
// energy) and their 4n energies.
inline constexpr const char* kSoC = "test.C";
inline constexpr const char* kSoE = "test.e";

// Read: the potential fit coefficients of the scalar SCF (nf), the
// factorised fit metric (nf(nf+1)/2), the functional descriptor (480 bytes),
// the molecule and both bases.
inline constexpr const char* kFitFa = hf::kFitFa;
inline constexpr const char* kInvA = hf::kInvA;
inline constexpr const char* kFunctional = kFunctionalRecord;
inline constexpr const char* kMolecule = rec::kMolecule;
inline constexpr const char* kBasis = basis_rec::kBasis;
inline constexpr const char* kFitBasis = basis_rec::kBasis2;
inline constexpr const char* kGrid = rec::kGridRecord;
inline constexpr const char* kGridW = rec::kGridW;

// The scalar four-component Kohn-Sham build (HDFs4a). Set-up: "Enn"; "S"
// (S_LL, S_SS packed); "H0" (H_LL, H_SS = small attraction - 2c^2 S_SS,
// packed, then the coupling H_LS, n x n); "invA". Each build reads "Da",
// "Db" (D_LL, D_SS packed), "atomic_d", "grid_fine" (int32) and writes the
// fitted densities "da", "db", "d" (nf), "EJ", "Ex", "Ec", the potential
// fits "fa", "fb" (nf), the two-electron blocks "Fa", "Fb" (LL, SS packed)
// and the build count "NevalF" (int32).
inline constexpr const char* kEnn = rec::kEnn;
inline constexpr const char* kS = hf::kS;
inline constexpr const char* kH0 = hf::kH0;
inline constexpr const char* kDa = hf::kDa;
inline constexpr const char* kDb = hf::kDb;
inline constexpr const char* kAtomicD = rec::kAtomicD;
inline constexpr const char* kGridFine = rec::kGridFine;
inline constexpr const char* kFitDa = atomic_rec::kDa;
inline constexpr const char* kFitDb = atomic_rec::kDb;
inline constexpr const char* kFitD = hf::kFitD;
inline constexpr const char* kFitFb = hf::kFitFb;
inline constexpr const char* kEJ = hf::kEJ;
inline constexpr const char* kEx = hf::kEx;
inline constexpr const char* kEc = hf::kEc;
inline constexpr const char* kFa = hf::kFa;
inline constexpr const char* kFb = hf::kFb;
inline constexpr const char* kNevalF = "NevalF";

// The scalar four-component SCF (scf4diis): orbitals "Ca", "Cb" (C_L, C_S,
// n x n each) and energies "ea", "eb" (n); per pass "Q1", "ET", "Ev",
// "ESCF", "Energy", "scf_iter" (int32, -1 before the first), "scf_Gmax";
// read "grid_adapt" (int32); at the end the gradient densities "D" (D_LL,
// D_SS packed, D_LS n x n) and "W" (W_LL, W_SS packed).
inline constexpr const char* kCa = hf::kCa;
inline constexpr const char* kCb = hf::kCb;
inline constexpr const char* kEa = hf::kEa;
inline constexpr const char* kEb = hf::kEb;
inline constexpr const char* kQ1 = hf::kQ1;
inline constexpr const char* kET = hf::kET;
inline constexpr const char* kEv = hf::kEv;
inline constexpr const char* kEscf = hf::kEscf;
inline constexpr const char* kEnergy = rec::kEnergy;
inline constexpr const char* kScfIter = rec::kScfIter;
inline constexpr const char* kScfGmax = hf::kScfGmax;
inline constexpr const char* kGridAdapt = rec::kGridAdapt;
inline constexpr const char* kDensity = hf::kD;
inline constexpr const char* kWeighted = hf::kW;

// The spin-orbit iterations (DF4diag): 8 slots of the potential blocks (5e)
// and of the DIIS error vectors (28 n^2 + 8e), live only during the
// iterations; read "Nbasis", "Na", "Nb" (int32).
inline constexpr const char* kDiisF = "diis.F";
inline constexpr const char* kDiisG = "diis.G";
inline constexpr const char* kNbasis = basis_rec::kNbasis;
inline constexpr const char* kNa = hf::kNa;
inline constexpr const char* kNb = hf::kNb;

// The four-spinor Kohn-Sham SCF (df4_scf) over N2 = 2n complex two-spinor
// functions with kinetic balance: "Ca" (N2 x N2 complex, spinor k at 2 N2 k
// doubles) and "ea" (N2) as above; g = N2(N2+1)/2 packed complex numbers.
// Kept for the gradient: the density D = C_occ C_occ^H and W = -C_occ
// diag(e_occ) C_occ^H (g complex each). Work records of the SCF only: S, T,
// H = T + attraction, the Fock matrix F (g complex each), the start spinors
// C0 (N2 x N2 complex; the fixed basis of the DIIS error) and eight slots of
// Fock matrices and of errors (slot k at 2 k g doubles). Each Fock build
// rewrites "d" (fitted total density), "fa" (potential fit: exchange-
// correlation potential plus "d"), "invA", "Grid", "grid_W", "Energy".
inline constexpr const char* kDf4D = "df4.D";
inline constexpr const char* kDf4W = "df4.W";
inline constexpr const char* kDf4S = "df4.S";
inline constexpr const char* kDf4T = "df4.T";
inline constexpr const char* kDf4H = "df4.H";
inline constexpr const char* kDf4F = "df4.F";
inline constexpr const char* kDf4C0 = "df4.C0";
inline constexpr const char* kDf4FI = "df4.FI";
inline constexpr const char* kDf4GI = "df4.GI";
inline constexpr const char* kNfit = basis_rec::kNfit;  // int32, read

}  // namespace qv::ks4
