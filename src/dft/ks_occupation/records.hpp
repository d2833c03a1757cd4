// Records of the Kohn-Sham occupation models beside those of the fitted SCF
// (master; doubles). nrot = Nc Nv + 2 Nc + 2 Nv + 1 rotations of the open-
// shell singlet model, in the order core-virtual, core-open, open-virtual,
// open-open.
#pragma once
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv::kso {

// Iteration records of the open-shell singlet SCF, freed before it returns:
// the gradient (3 nrot: the current one, then the quasi-Newton pair), the
// step (nrot), the preconditioner and the update pairs (nrot (2 iterations + 1)).
inline constexpr const char* kOsGradient = "scf.G";
inline constexpr const char* kOsStep = "scf.X";
inline constexpr const char* kOsHistory = "scf.Z";
inline constexpr const char* kH0 = hf::kH0;  // packed core Hamiltonian of the model

// The fractional-occupation SCF: occupations per spin (n, also written by the
// input), the number of occupied orbitals (int32), the total fit vector (m),
// the start orbitals every Fock matrix is expressed in (n x n), the Fock
// matrix and its change in them (packed), the DIIS history (5 packed each).
inline constexpr const char* kOa = "oa";
inline constexpr const char* kNo = "No";
inline constexpr const char* kFitD = hf::kFitD;
inline constexpr const char* kC0 = "C0";
inline constexpr const char* kScfF = "scf_F";
inline constexpr const char* kScfG = "scf_G";
inline constexpr const char* kScfFI = "scf_FI";
inline constexpr const char* kScfGI = "scf_GI";
// Its exact exchange: the occupied orbitals scaled by sqrt(o_i) (n x n) and
// their half transform of the three-index integrals (each process its own).
inline constexpr const char* kScfCo = "scf_Co";
inline constexpr const char* kScfVmno = "scf_Vmno";

// The pair-density response of the molecular-basis-function analysis over
// t = n(n+1)/2 orbital pairs: the results (packed t x t, left for the
// caller), the packed pair densities (t packed triangles) and the fit-vector
// work records (t vectors of m each), freed before it returns.
inline constexpr const char* kMbfR2 = "mbf_R2";
inline constexpr const char* kMbfZ2 = "mbf_Z2";
inline constexpr const char* kTmpD1 = "tmp_D1";
inline constexpr const char* kTmpDa1 = "tmp_da1";
inline constexpr const char* kTmpDb1 = "tmp_db1";
inline constexpr const char* kTmpU1 = "tmp_u1";
inline constexpr const char* kTmpVa1 = "tmp_va1";
inline constexpr const char* kTmpVb1 = "tmp_vb1";
// The inverse fit metric (with invert=0 its factor) of the
// molecular-basis-function block after the aufbau SCF, which keeps only the
// factor of its own fit equations (layout of fit::kMetric; freed before the
// block returns).
inline constexpr const char* kMbfMetric = "mbf_VMM";

}  // namespace qv::kso
