// Coulomb and exchange matrices from the four-index integrals stored on every
// process (record layout in records.hpp). Collective: every process walks
// its own record once; process 0 reads the packed densities and writes the
// packed results. A restricted density is that of one spin; the Coulomb
// result is 2 J(D) (restricted) or J(Da + Db), each exchange result -K of its
// spin, so a Fock matrix is the plain sum of core, Coulomb and exchange.
// n must equal the last entry of the record's shell table.
#pragma once

namespace qv {

// J name given: J <- 2 J(D), K <- -K(D); J name null: K <- 2 J(D) - K(D).
void FJKrI(const char* J, const char* K, const char* D, const char* V, int n);
// J name given: J <- J(Da + Db), Fa <- -K(Da), Fb <- -K(Db); J name null:
// Fa <- J(Da + Db) - K(Da), Fb <- J(Da + Db) - K(Db).
void FJKuI(const char* J, const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n);

// Batches, the N matrices of each record one after another (packed or
// full n x n), one pass over the integrals for all of them:
// F[m] <- 2 J(D[m]) - K(D[m]) of packed densities.
void FJKNrI(const char* F, const char* D, const char* V, int n, int N);
// Fa[m] <- J(Da[m] + Db[m]) - K(Da[m]), Fb[m] likewise with K(Db[m]).
void FJKNuI(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n, int N);
// Full, possibly non-symmetric densities: F[m] <- 2 J(D[m]) - K(D[m]) with
// J_pq = sum (pq|rs) D_rs and K_pr = sum (pq|rs) D_qs, full matrices.
void FJK11rI(const char* F, const char* D, const char* V, int n, int N);
// The unrestricted twin of FJK11rI.
void FJK11uI(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* V, int n, int N);
// Exchange alone over full densities: F[m] <- -K(D[m]).
void FK11I(const char* F, const char* D, const char* V, int n, int N);

// Magnetic-field derivative record (six planes per block): F <- the three
// packed antisymmetric exchange-type matrices x, y, z of the packed density
// D, one after another; no Coulomb part. The master prints each after "Fx:",
// "Fy:", "Fz:".
void FhJKrI(const char* F, const char* D, const char* V, int n);

}  // namespace qv
