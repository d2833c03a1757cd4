// Explicit-matrix full CI of an active space and its first-order response.
// Records as named by the caller: h (packed), V (pair-of-pairs), D1, D2,
// energies (N), vectors (N x N, vector k at k N). K < 0 the complete layout
// (states ordered by <S^2>, then energy), K >= 0 the level layout. Collective.
#pragma once
#include <cstdint>

namespace qv {

// Diagonalises H; energies with *Ecore; D1, D2 of the weighted states
// (w of m states) or, w null, of the symmetrised transition sA, sB.
void EFCINN(const char* hRec, const char* VRec, const char* D1Rec, const char* D2Rec, const char* ERec,
            const char* CRec, const double* Ecore, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB,
            int print);
// First-order change of those densities under the integral change h1, V1
// (vectors and energies of the EFCINN call with the same Na, Nb, n, K).
void E1FCINN(const char* h1Rec, const char* V1Rec, const char* CRec, const char* ERec, const char* D1Rec,
             const char* D2Rec, const double* w, int Na, int Nb, int n, int K, int m, int sA, int sB);
// Doubles the explicit route holds for N determinants.
double explicit_ci_doubles(double N);
// Stops with one line (the size and the iterative route) when the arena
// cannot hold them and extra doubles more. Collective.
void explicit_ci_room(int64_t N, int64_t extra);

}  // namespace qv
