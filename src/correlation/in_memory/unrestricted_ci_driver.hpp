// The unrestricted CI up to level K of the in-memory path (theory words
// "UCI(K)") over the UnrestrictedMOIntegrals of uRNNNNmem.
#pragma once

namespace qv {

// The lowest D roots (with guard roots above them), level by level from
// CIS, Davidson at every level; Eroots (D) receives the CIS energies
// (relative to Eref). Returns the total energy of root D - 1 of the last
// level; *converged is 0 when a level reached its limit before the D roots
// converged.
double EuCINmem(const double* Eref, const double* FA, const double* FB, const double* AA, const double* BB,
                const double* AB, double* Eroots, int NoA, int NoB, int NvA, int NvB, int K, int D, int* converged);

inline constexpr int kUciLevelIterations = 32;
inline constexpr double kUciLevelResidual = 1e-4;  // residual norm of a converged root of a level

}  // namespace qv
