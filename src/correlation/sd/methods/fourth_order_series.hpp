// Closed-shell fourth-order Rayleigh-Schroedinger series over zeroth-order
// orbitals that need not be canonical: H0 the diagonal of the orbital
// energies eo, ev; the occupied Fock block Foo (virtuals diagonal, Fvo zero)
// enters the perturbation through Foo - diag(eo).
#pragma once

namespace qv {

// Collective. E(2), E(3) and the singles, doubles, quadruples and triples
// of E(4) as MP4SDTQ, the doubles-doubles coupling with the occupied Fock
// block's departure from eo; the pieces printed; E[0] = eref[0] + E(2) +
// E(3) + E(4) on the master. Energy only: do, dv receive the triples'
// orbital-energy diagonals, the density blocks Doo ... Pvvvv are not
// written. Rvvvv null with aoladder != 0 (the ladder over Tnnoo ... Ynnoo
// with ints, cmo). Returns E(2) + E(3) + E(4) on the master.
double r_E_PT4SDTQ(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                   const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                   const char* do_, const char* dv, const char* Doo, const char* Dvv, const char* Poooo,
                   const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                   const char* Tvo, const char* Tvvoo, const char* Zvvoo, const char* Qoooo, const char* Qvvoo,
                   const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                   const char* Ynnoo, const char* ints, const char* cmo, const double* eref, double* E, int N, int Nc,
                   int No, int Nv, int aoladder);

}  // namespace qv
