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

}  // namespace qv::kso
