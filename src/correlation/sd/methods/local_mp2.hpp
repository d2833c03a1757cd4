// Local MP2: the first-order doubles of non-canonical (localised) orbitals
// inside pair domains, by preconditioned conjugate gradients. Energies in Eh.
#pragma once

namespace qv {

// Solves A T = -K inside the pair domains of mask ("ci.Kvoo": No^2 counts,
// then the list of pair (k, j) at No^2 + (j No + k) Nv; master record), A X
// = P[2 Fvv X - 2 X Foo], preconditioned by the denominators of eo, ev. The
// Hylleraas energy E = <T|K> + <T|K + A T> is printed every iteration and
// *E = *Eref + E written on the master; at most maxit iterations (a run
// that reaches it says so in one line; a vanishing curvature ends the
// search with the current, exact, amplitudes). Afterwards Doo, Dvv receive
// the occupied and virtual density blocks (-2 T T over ab k, 2 T T over c
// ij, symmetrised) and Ktilde 2 (2T - T~). Collective.
void r_E_LMP2(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K, const char* T,
              double thr, const char* Doo, const char* Dvv, const char* Ktilde, const char* mask, const double* Eref,
              double* E, int No, int Nv, int maxit);
// The same iteration over the whole doubles space (no domains, at most 32
// iterations), after printing the sorted diagonal K_aaii under "Rvo"; then
// the pair energies e_ij = sum_ab K_abij (2 T_abij - T_baij) to Eoo (No x
// No, master; printed with their sum). E is not written. Collective.
void r_E_LMP2_n5(const char* Foo, const char* Fvv, const char* eo, const char* ev, const char* K, const char* T,
                 double thr, const char* Eoo, double* E, int No, int Nv);

}  // namespace qv
