// The matrix of the Fock operator over the single excitations of the
// restricted open-shell determinant (the method word "CIS" of the restricted
// AO-basis bench, any number of singly occupied orbitals): built column by
// column, printed with its eigenvalues and eigenvectors.
#pragma once

namespace qv {

// Excitations, in this order, lower orbital first and upper fastest: beta
// from a doubly occupied into a singly occupied orbital [o][s], alpha and
// beta from a doubly occupied into a virtual orbital [o][v] (two blocks),
// alpha from a singly occupied into a virtual orbital [s][v]; core orbitals
// (the first Nc) shape the Fock matrices but are not excited. Prints "H:"
// with the matrix (hartree), "E:" with its eigenvalues ascending, "C:" with
// the eigenvectors as columns; stores no energy.
void on_ECIS(const char* H, const char* V, const char* orbitals, int N, int Nc, int No, int Ns);

}  // namespace qv
