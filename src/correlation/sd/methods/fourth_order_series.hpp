// Closed-shell fourth-order Rayleigh-Schroedinger series over zeroth-order
// orbitals that need not be canonical: H0 the diagonal of the orbital
// energies eo, ev; the Fock blocks Foo and Fvv (Fvo zero) enter the
// perturbation through Foo - diag(eo) and Fvv - diag(ev).
#pragma once

namespace qv {

// The arguments every member of the series takes (the result differs).
template <typename Result>
using Pt4Routine = Result(const char* eo, const char* ev, const char* Foo, const char* Fvv, const char* Roooo,
                          const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
                          const char* do_, const char* dv, const char* Doo, const char* Dvv, const char* Poooo,
                          const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo, const char* Pvvvv,
                          const char* Tvo, const char* Tvvoo, const char* Zvvoo, const char* Qoooo, const char* Qvvoo,
                          const char* Qoo, const char* Qvv, const char* Tnnoo, const char* Znnoo, const char* Gnnoo,
                          const char* Ynnoo, const char* ints, const char* cmo, const double* eref, double* E, int N,
                          int Nc, int No, int Nv, int aoladder);

// Collective. E(2), E(3) and the singles, doubles, quadruples and triples
// of E(4) as MP4SDTQ, the doubles-doubles coupling with the Fock blocks'
// departures from eo and ev; the pieces printed; E[0] = eref[0] + E(2) +
// E(3) + E(4) on the master. Doo, Dvv (master, may name Foo, Fvv; null:
// not written) receive dE/dFoo and dE/dFvv at fixed eo, ev, symmetrised
// (an off-diagonal element is half the derivative for F_ij and F_ji moved
// together); Zvvoo receives T + 2 T22. Poooo ... Pvvvv (null, all six:
// not written; they may name the integral blocks, each read for the last
// time before it is written) receive the two-particle density blocks, as
// MP4SDTQ's, and then do, dv the orbital-energy diagonals less those of
// the Fock-block densities; without them do, dv receive the triples' part.
// Rvvvv null with aoladder != 0 (the ladder over Tnnoo ... Ynnoo with ints,
// cmo). Returns E(2) + E(3) + E(4) on the master.
Pt4Routine<double> r_E_PT4SDTQ;

// The same series without the triples E(4)3 (as MP4SDQ is MP4SDTQ less
// its triples), the same arguments: header " pt4SDQ:", no " E(4)3" line,
// do and dv receive only the doubles' and singles' diagonals.
Pt4Routine<double> r_E_PT4SDQ;

// Collective, the arguments of r_E_PT4SDTQ (E unused; Doo ... Pvvvv must
// not name Foo ... Rvvvv). Prints "Doo(i,j)=" for j < No, i <= j: the
// central difference (step 1e-4) of the energy for F_ij and F_ji of Foo
// moved together, halved off the diagonal. Foo is restored.
Pt4Routine<void> test_D_PT4SDTQ;

}  // namespace qv
