// Orbitals as an ordered list of pair rotations of the basis functions (the
// Cm test): the energy forms of the rotated Fock matrix A = R^T F R with
// their angle gradients by a reverse pass, the conjugate-gradient optimiser,
// the choice of new pairs and the orbitals of the angles. Pair k is (i, j),
// i < j, at pairs[2k], pairs[2k + 1]; forms m = 0 (1/4 sum_{i != j} A_ij^2),
// m < 0 (-1/8 sum A_ij^4 between atoms), m > 0 (the m lowest diagonal
// elements).
#pragma once

#include <cstdint>

namespace qv {

// *E and the angle gradient G (K) of form m at theta. One process.
void qm_t_Etij(double* E, double* G, const double* theta, const double* F, const int32_t* offsets,
               const int32_t* pairs, int K, int N, int m);
// The angle derivative of one rotation of rows and columns i < j: A before
// it, B the adjoint (twice dE/dA) after it, s, c its sine and cosine.
void grot2x2m(double* g, const double* B, const double* A, int i, int j, int N, double s, double c);
// Conjugate gradients with a secant line search on the angles (in place).
void qm_t_Etij_opt1(const double* F, double* theta, const int32_t* pairs, const int32_t* offsets, int K, int N,
                    double gthr, int m, int maxouter, int maxinner);
// Appends disjoint pairs whose coupling in the rotated F is at least thr
// (occupied-virtual only when No > 0); returns their number.
int qm_t_Eijt(const double* F, const double* theta, int32_t* pairs, int K, int N, int No, double thr);
// C (N x N) and the membership rows (N x natoms) of the rotations.
void qm_t_Ctij(double* C, const double* theta, int32_t* membership, const int32_t* offsets, const int32_t* pairs,
               int K, int natoms);
// Central-difference check (step 2^-12) of qm_t_Etij.
void qm_t_Etij_test(const double* F, double* theta, const int32_t* pairs, const int32_t* offsets, int K, int N, int m);
// Every pair inside the atom blocks; returns their number.
int qm_t_ij1(int32_t* pairs, const int32_t* offsets, int natoms);
// Entry (function j, atom a) set for every function j of atom a.
void qm_t_K1(int32_t* membership, const int32_t* offsets, int natoms);

}  // namespace qv
