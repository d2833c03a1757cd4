// How well the unoptimised model-Hamiltonian functions of the atoms span
// the SCF orbital spaces (print key M0BF): the minimal set, orthonormalised
// and turned by plane rotations so that each core and then each occupied
// valence orbital overlaps as few functions as possible. Prints only.
#pragma once

namespace qv {

// A (n x m, by columns: row i an orbital, column j a function) made lower
// triangular by plane rotations of its columns, pair (i, j > i) after
// pair; T (m x m) the accumulated rotation. A pair whose two elements are
// both 0 is left as it is. Prints "A(i):" and A after each row.
void mbf_rot1(double* A, double* T, int n, int m);
// The check over the records (overlap, alpha and beta orbitals and
// energies, molecule, basis, ECP or null); only the alpha orbitals enter
// the rotations. Every process calls it.
void m0bf_project(const char* S_rec, const char* Ca_rec, const char* Cb_rec, const char* ea_rec, const char* eb_rec,
                  const char* mol_rec, const char* basis_rec, const char* ecp_rec, int Na, int Nb, int restricted);

}  // namespace qv
