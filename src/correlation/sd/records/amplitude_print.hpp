// The largest amplitudes after convergence, as excitations between orbital
// numbers: occupied i printed as off + i + 1, virtual a as off + No + a + 1.
#pragma once

namespace qv {

// Master only: the min(nmax, No Nv) singles of largest magnitude of the vo
// record T, down to the first below thr, " %2d    -> %3d     : %10.7lf".
void rsd_print_vo(const char* T, int off, int No, int Nv, int nmax, double thr);
// Collective: the same for the doubles of the vvoo record T,
// " %2d,%2d -> %3d,%3d : %10.7lf"; equal magnitudes keep the master's
// entries first, then those of process 1, 2, ..., lower elements first.
void rsd_print_vvoo(const char* T, int off, int No, int Nv, int nmax, double thr);
// Master only: the one-hole amplitudes of the occupied vector X,
// " %2d    -> *     : %10.7lf".
void rsd_print_o(const char* X, int off, int No, int nmax, double thr);

// Collective: vector 0 of a record of Ns slices of m blocks, each rows x
// cols (cols < 1: a packed lower triangle of order rows), each block headed
// "name(block,slice):" (a whole-on-master record with m = Ns = 1).
void rsd_print(const char* R, int rows, int cols, int m, int Ns);

}  // namespace qv
