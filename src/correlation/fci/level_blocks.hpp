// The block kernels of the level layout's explicit Hamiltonian: one pair of
// blocks (current block (ia, ib), the other block named below) per call,
// relative to the reference energy. The buffer holds g rows of g' values,
// the coupling of determinant r of the other block with determinant q of
// the current one at q g' + r (g, g' the block sizes). Fa, Fb: the
// reference Fock matrices (packed, ciF0); V: (pq|rs) over packed pairs of
// pairs; read on the master. Collective: the inputs are broadcast, the work
// dealt by hole groups, the buffer summed onto the master.
#pragma once

namespace qv {

// (ia, ib) with itself: the full g x g square.
void cin_H00nn(double* H, const double* Fa, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib);
// With (ia-1, ib): alpha single excitations and the doubles around them.
void cin_H1ann(double* H, const double* Fa, const double* V, int Na, int Nb, int n, int ia, int ib);
// With (ia, ib-1): the beta twin.
void cin_H1bnn(double* H, const double* Fb, const double* V, int Na, int Nb, int n, int ia, int ib);
// With (ia+1, ib-1): one alpha up, one beta down.
void cin_Ha0nn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib);
// With (ia-2, ib), (ia-1, ib-1), (ia, ib-2): the double excitations.
void cin_H2aann(double* H, const double* V, int Na, int Nb, int n, int ia, int ib);
void cin_H2abnn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib);
void cin_H2bbnn(double* H, const double* V, int Na, int Nb, int n, int ia, int ib);

}  // namespace qv
