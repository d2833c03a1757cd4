// Hamiltonian elements between two configurations by the Slater-Condon rules,
// over a packed one-electron matrix h (M = m(m+1)/2 doubles) and the packed
// pair-of-pairs two-electron array R ((pq|rs) in chemists' notation at the
// pair index of [pq] and [rs], M(M+1)/2 doubles). No core energy enters; the
// caller multiplies by the phase of the comparison. The spin-orbital form
// passes its one list as A (or S) with a null second list and count 0.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

// (pq|rs) of the packed array.
inline double gci_R(const double* R, int p, int q, int r, int s) {
  return R[packed_index(packed_index(p, q), packed_index(r, s))];
}

// Diagonal element of the configuration (alpha list A, beta list B).
double gci_H(const double* h, const double* R, const int32_t* A, const int32_t* B, int nA, int nB);
// One orbital of one spin differs: p of the first configuration, q of the
// second; S the second's list of that spin (may hold q), O its other list.
double gci_Ha(const double* h, const double* R, const int32_t* S, const int32_t* O, int p, int q, int nS, int nO);
// Two orbitals of one spin differ, p1 < p2 of the first, q1 < q2 of the second.
double gci_Haa(const double* R, int p1, int q1, int p2, int q2);
// One alpha and one beta orbital differ.
double gci_Hab(const double* R, int pa, int qa, int pb, int qb);
// Alpha and beta Fock matrices (packed n x n) of the configuration (A, B).
void gci_F(double* Fa, double* Fb, const double* h, const double* R, const int32_t* A, const int32_t* B, int nA, int nB,
           int n);

// The element H(X, Y) of two restricted configurations by the rule table
// (alpha lists La, beta lists Lb entries, Y's lists given to gci_H and gci_Ha);
// 0 when they differ in more than two orbitals.
double gci_element(const double* h, const double* R, const int32_t* X, const int32_t* Y, int La, int Lb);
// The same over spin orbitals (one list of ne entries).
double gsci_element(const double* h, const double* R, const int32_t* X, const int32_t* Y, int ne);

}  // namespace qv
