// The CCSD ionised state reached from the highest occupied orbital. Hartree.
#pragma once

namespace qv {

// CCSDI: one eigenvalue lambda of the CCSD-transformed Hamiltonian
// (r_HT_CCSDI at the amplitudes T1, T2) in the one-hole and
// two-hole-one-particle space, by a Davidson-type subspace iteration from
// the one-hole configuration of orbital No - 1 to the root whose vector
// overlaps most with it (at most maxit products, residual norm thr). X1
// (No, master) and X2 (voo) receive the last vector, of unit norm in the
// spin-adapted metric; *E = *Eref + lambda (master). An iteration that ends at its limit prints one
// line; the last value stands. Collective.
void r_E_CCSDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo, const char* Rvvoo,
               double thr, const char* Rvovo, const char* Rvvvo, const char* T1, const char* T2, const char* X1,
               const char* X2, const double* Eref, double* E, int No, int Nv, int maxit);

}  // namespace qv
