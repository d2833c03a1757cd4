// Orbital blocks by atom membership: orbitals grouped by the set of atoms
// they extend over (membership rows, N rows of natoms ints), F diagonalised
// inside each block, the lowest occupied, and strongly coupled
// occupied-virtual pairs of different blocks merged.
#pragma once

#include <cstdint>

namespace qv {

// A grouping of the N orbitals into blocks of identical membership rows:
// the permutation perm and the block offsets offs; returns the blocks.
int qm_t_Ck_m(int32_t* perm, int32_t* offs, const int32_t* membership, int natoms, int N);
// Master: groups and reorders C and the membership rows; prints them.
int qm_t_Ck_o(double* C, int32_t* membership, int32_t* offs, int natoms, int N);
// Collective: each block's orbitals turned into the eigenvectors of its
// block of C^T F C, the eigenvalues into e (results on the master).
void qm_t_Ck_e(const double* F, double* C, double* e, const int32_t* offs, int nb);
// Master: the No lowest orbitals occupied; counts per block and
// out = (E, eo, ev).
void qm_t_Ck_oe(double* out, int32_t* counts, const double* e, const int32_t* offs, int nb, int No);
// Collective: disjoint occupied-virtual pairs of different blocks with a
// coupling of at least x merge their membership rows; returns the pairs on
// every process.
int qm_t_Ck_mix(double x, const double* F, const double* C, int32_t* membership, const int32_t* counts,
                const int32_t* offs, int natoms, int nb);
// Master: the occupied orbitals (block by block) before the virtual ones.
void qm_t_Ck_ov(double* C, int32_t* membership, const int32_t* counts, const int32_t* offs, int natoms, int N, int nb);
// 1 when the first n ints of a and b differ, else 0.
int qm_t_neq_ni(const int32_t* a, const int32_t* b, int n);

}  // namespace qv
