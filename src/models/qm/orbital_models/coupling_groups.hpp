// Strong couplings of a rotated Fock matrix: partner lists of every
// function, groups connected by them, the group eigenvectors and the
// orbitals assembled from them. Strength of the coupling of j with k on
// another atom: -(sqrt(b^2 + A_jk^2) - |b|), b = (A_jj - A_kk) / 2 (flag
// set), or -|A_jk|; more negative is stronger. Master only.
#pragma once

#include <cstdint>

namespace qv {

// Partner lists (strongest first, those within frac of the strongest and at
// least floor), their offsets (n + 1) and the order of the functions by best
// strength; null outputs are skipped. Returns the number of partners.
int qm_t_ijF(const double* A, int32_t* list, int32_t* offsets_out, int32_t* order, const int32_t* offsets, int flag,
             double frac, double floor, int natoms);
// One line per function in the given order: A_bb and its partners.
void qm_t_ijF_print(const double* A, const int32_t* list, const int32_t* off, const int32_t* order, int flag, int n);
// Groups seeded in the order and grown breadth first along the lists;
// returns their number.
int qm_t_nijF(int32_t* members, int32_t* goff, const int32_t* list, const int32_t* off, const int32_t* order, int n);
// Eigenvectors Cg (group after group) and eigenvalues e (by slot) of A on
// each group.
void qm_t_eij(const double* A, double* Cg, double* e, const int32_t* members, const int32_t* goff, int ng);
// Orbital i = the group eigenvector of the i-th slot of order, in the
// unrotated basis (through the block rotations R).
void qm_t_BCij(double* C, const double* R, const double* Cg, const int32_t* offsets, const int32_t* members,
               const int32_t* goff, const int32_t* order, int ng);
// The same in the rotated basis.
void qm_t_Cij(double* C, const double* Cg, const int32_t* members, const int32_t* goff, const int32_t* order, int ng);

}  // namespace qv
