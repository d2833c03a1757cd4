// Records of the Kohn-Sham occupation models beside those of the fitted SCF
// (master; doubles). nrot = Nc Nv + 2 Nc + 2 Nv + 1 rotations of the open-
// shell singlet model, in the order core-virtual, core-open, open-virtual,
// open-open.
#pragma once

namespace qv::kso {

// Iteration records of the open-shell singlet SCF, freed before it returns:
// the gradient (3 nrot: the current one, then the quasi-Newton pair), the
// step (nrot), the preconditioner and the update pairs (nrot (2 iterations + 1)).
inline constexpr const char* kOsGradient = "scf.G";
inline constexpr const char* kOsStep = "scf.X";
inline constexpr const char* kOsHistory = "scf.Z";
inline constexpr const char* kH0 = "H0";  // packed core Hamiltonian of the model

// The fractional-occupation SCF: occupations per spin (n, also written by the
// input), the number of occupied orbitals (int32), the total fit vector (m),
// the start orbitals every Fock matrix is expressed in (n x n), the Fock
// matrix and its change in them (packed), the DIIS history (5 packed each).
inline constexpr const char* kOa = "oa";
inline constexpr const char* kNo = "No";
inline constexpr const char* kFitD = "d";
inline constexpr const char* kC0 = "C0";
inline constexpr const char* kScfF = "scf_F";
inline constexpr const char* kScfG = "scf_G";
inline constexpr const char* kScfFI = "scf_FI";
inline constexpr const char* kScfGI = "scf_GI";

}  // namespace qv::kso
