// Spin-orbital CISD, CISDT and CI up to any level K of the in-memory path
// over the blocks of sRNNNNmem (E0: the reference energy, hartree). Each
// prints its tables and energies and returns the total energy of the root
// asked for; *converged is 0 when an iteration reached its limit.
#pragma once

namespace qv {

// CISD: the roots asked (state 0: up to the reference among the CIS roots;
// else 0 .. state; and at least the count n of "state=k n") with guard roots
// above them, by block Davidson from the reference and the lowest CIS
// vectors; returns root `state` (state 0: the root of largest reference
// weight). *converged says whether the roots asked converged (state 0 and
// n = 1: that root alone); the guard roots need not, and a root asked for
// that has not is named.
double EsCISDmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                 const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                 int No, int Nv, int state, int count, int* converged);
// CISDT ground state by the amplitude iteration with the Rayleigh quotient.
double EsCISDTmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                  const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                  int No, int Nv, int* converged);
// CI up to level K (K >= 1) for the roots asked (ci_asked_roots of "state=k
// n") and guard roots above them, level by level from CIS; returns root
// `state`. Only the roots asked decide *converged; one that has not at a
// level is named.
double EsCINmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                int No, int Nv, int K, int state, int count, int* converged);

// The states CISD may be asked for with No Nv single excitations: as many
// as the reference and the singles.
inline long long cisd_states(long long nov) { return nov + 1; }
// The CISD roots asked for `state`; below: the CIS roots under the reference.
inline int cisd_asked_roots(int state, int below, int count) {
  const int through = state == 0 ? below + 1 : state + 1;
  return through > count ? through : count;
}

inline constexpr int kCisdIterations = 256;
inline constexpr int kCisdtIterations = 64;
inline constexpr int kCiLevelIterations = 64;
inline constexpr double kCiLevelResidual = 1e-4;  // residual norm of a converged root of a level

}  // namespace qv
