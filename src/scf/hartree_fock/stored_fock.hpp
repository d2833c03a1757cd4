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

}  // namespace qv
