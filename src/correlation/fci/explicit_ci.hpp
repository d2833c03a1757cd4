// Explicit-matrix full CI of an active space and its first-order response.
// Records as named by the caller: h (packed), V (pair-of-pairs), D1, D2,
// energies (N), vectors (N x N, vector k at k N). K < 0 the complete layout
// (states ordered by <S^2>, then energy), K >= 0 the level layout (in energy
// order; states_of_one_spin: those of spin |Na - Nb| / 2 first). Collective.
// Above explicit_ci_dense_limit determinants the complete layout holds only
// its lowest k roots, found over H c products without the matrix: k
// vectors, then energies +infinity from k on.
#pragma once
#include <cstdint>

namespace qv {

// Diagonalises H; energies with *Ecore; D1, D2 of the weighted states
// (w of m states) or, w null, of the symmetrised transition sA, sB.
// print > 0: the leading determinants of the states (0 or -1: nothing).
// restart non-zero: where the lowest roots are held, their search begins at
// the roots the records hold from the previous call on nearby integrals.
void EFCINN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
            const char* CRec, const double* Ecore, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB,
            int print, int restart = 0);
// First-order change of those densities under the integral change h1, V1
// (vectors and energies of the EFCINN call with the same Na, Nb, n, K on
// the integrals h0, V0; those are read only where the roots are held).
void E1FCINN(const char* h1Rec, const char* V1Rec, const char* h0Rec, const char* V0Rec, const char* CRec,
             const char* ERec, const char* D1Rec, const char* D2Rec, const double* w, int Na, int Nb, int n, int K,
             int m, int sA, int sB);
// Whether m states (weights w on the master, null for a transition) are
// those of spin |Na - Nb| / 2 on the level layout's routes: m > 1, but for
// one state (weight 1 on a state k, 0 on the others), which is root k of
// either spin as one state alone is, and the average an excited one starts
// from (equal
// weights up to state k, 0 on the root above it; so is an average asked
// so). Collective.
bool states_of_one_spin(const double* w, int m);
// Doubles the explicit route holds for N determinants.
double explicit_ci_doubles(double N);
// Stops with one line (the size and the iterative route) when the arena
// cannot hold them and extra doubles more. Collective.
void explicit_ci_room(int64_t N, int64_t extra);
// Complete layouts of more determinants hold only their lowest roots
// (default 1000; a negative N restores it). Tests lower it.
void explicit_ci_dense_limit(int64_t N);

}  // namespace qv
