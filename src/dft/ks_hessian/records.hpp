// Records of the Kohn-Sham second derivatives (master; doubles). P = 3N + 3
// perturbations (the nuclear coordinates atom by atom, then the field x, y,
// z); L the length of one response vector: no nv of the closed shell, or
// na nva + nb nvb (alpha block first), element (a, i) of a block at i nv + a.
#pragma once
#include "scf/kernels/records.hpp"

namespace qv::ksh {

// P L each: right-hand sides and solutions of the coupled-perturbed
// equations (written by DFExy1 and DFX1SCF, read by DFExy2).
inline constexpr const char* kY = hf::kY;
inline constexpr const char* kX = "X";
// Nfit (P) each: the explicit first-order fit coefficients of the spin
// densities and of the potential vectors, per nuclear coordinate (ExyDFa).
inline constexpr const char* kDa1 = "da1";
inline constexpr const char* kDb1 = "db1";
inline constexpr const char* kFa1 = "fa1";
inline constexpr const char* kFb1 = "fb1";
// The exchange-correlation kernel over the fit functions: alpha-alpha and
// beta-beta packed, alpha-beta full (alpha index the row); a closed shell
// has "faa" alone, the kernel of both spins moving together (ExyDFa).
inline constexpr const char* kFaa = "faa";
inline constexpr const char* kFbb = "fbb";
inline constexpr const char* kFab = "fab";
// (3N + 3) packed AO matrices each: dS/dR then three zero matrices, and the
// derivative core Hamiltonian then minus the dipole matrices (DFExy1, freed
// there).
inline constexpr const char* kSx = "ks_Sx";
inline constexpr const char* kHx = "ks_Hx";

}  // namespace qv::ksh
