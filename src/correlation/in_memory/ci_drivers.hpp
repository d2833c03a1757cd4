// Spin-orbital CISD, CISDT and CI up to any level K of the in-memory path
// over the blocks of sRNNNNmem (E0: the reference energy, hartree). Each
// prints its tables and energies and returns the total energy of the root
// asked for; *converged is 0 when an iteration reached its limit.
#pragma once

namespace qv {

// CISD: the lowest roots (16, or 1 + No Nv when fewer) by block Davidson
// from the reference and the lowest CIS vectors; returns root `state`
// (state 0: the root of largest reference weight). *converged says whether
// that root converged (state > 0: with the roots below it); the other roots
// need not, and are named when they have not.
double EsCISDmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                 const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                 int No, int Nv, int state, int* converged);
// CISDT ground state by the amplitude iteration with the Rayleigh quotient.
double EsCISDTmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                  const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                  int No, int Nv, int* converged);
// CI up to level K (K >= 1) for nroot states, level by level from CIS;
// returns root nroot - 1.
double EsCINmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                int No, int Nv, int K, int nroot, int* converged);

// The number of CISD roots for No Nv single excitations.
inline int cisd_roots(long long nov) { return nov + 1 < 16 ? static_cast<int>(nov + 1) : 16; }

inline constexpr int kCisdIterations = 256;
inline constexpr int kCisdtIterations = 64;
inline constexpr int kCiLevelIterations = 64;

}  // namespace qv
