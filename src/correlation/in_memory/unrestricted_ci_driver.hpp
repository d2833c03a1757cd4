// The unrestricted CI up to level K of the in-memory path (theory words
// "UCI(K)") over the UnrestrictedMOIntegrals of uRNNNNmem.
#pragma once

namespace qv {

// The lowest roots asked (ci_asked_roots of "state=k n", D of them) with
// guard roots above them, level by level from CIS, Davidson at every
// level; Eroots (D) receives the CIS energies (relative to Eref). Returns
// the total energy of root `state` of the last level; *converged is 0 when
// a level reached its limit before the D roots converged, and those that
// had not are named.
double EuCINmem(const double* Eref, const double* FA, const double* FB, const double* AA, const double* BB,
                const double* AB, double* Eroots, int NoA, int NoB, int NvA, int NvB, int K, int state, int count,
                int* converged);

inline constexpr int kUciLevelIterations = 32;
inline constexpr double kUciLevelResidual = 1e-4;  // residual norm of a converged root of a level

}  // namespace qv
