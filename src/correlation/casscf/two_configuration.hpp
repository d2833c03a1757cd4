// The two-configuration SCF: a two-electron CI in the highest doubly
// occupied orbital and the next one of converged closed-shell orbitals,
// repeated in its natural orbitals. Energies in hartree; matrices over the N
// basis functions packed (M = N(N+1)/2), orbital k of "Ca" at k N.
#pragma once

namespace qv {

// E1 = 2 tr(h Dc), E2 = tr(G Dc); FI (G(Dc) on entry) becomes h + G. Master only.
void tcFnn(const char* FI, const char* H, const char* Dc, double* E1, double* E2, int N);
// h = C2^T FI C2 (3 doubles, packed 2 x 2) and R = (pq|rs) of the two active
// orbitals (orbitals nd, nd+1) from the Coulomb-type pair matrices (6 doubles). Master only.
void tcHoo(const char* FI, const char* Jt, const char* C, double* h, double* R, int N, int nd);
// The CI over phi0^2, phi1^2 and the open-shell singlet: E (3 eigenvalues
// ascending, then the triplet), T (vector j at 3 j), the natural orbitals X
// (larger occupation first, vector k at 2 k) of the lowest state; prints.
void CI2x2(const double* h, const double* R, double* E, double* T, double* X);
// phi'_k = sum_j X[2k + j] phi_j at orbital nd, with the pair matrices recombined. Master only.
void tcXoo(const char* Jt, const char* Kt, const char* C, const double* X, int nd, int N);
// The whole pass (collective; the integral block record V, orbitals "Ca"
// from the closed-shell SCF, nd doubly occupied orbitals below the pair).
// *E1, *E2 receive the inactive one- and two-electron energies; energies[0]
// (master) E0 + the lowest CI eigenvalue in the natural orbitals.
void ETCSCFI(const char* S, const char* H, const char* V, const char* Ca, const char* ea, double* energies,
             double conv, double* E1, double* E2, const double* Enuc, int nd, int N, int iterations);

}  // namespace qv
