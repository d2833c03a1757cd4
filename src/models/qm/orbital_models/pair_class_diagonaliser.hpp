// The pair-class block diagonaliser of the bond-orbital bench: orbitals
// with equal atom patterns form classes; for each pair of classes the
// combinations that vanish on the atoms only one class may use are
// diagonalised with F on the shared atoms and handed back to the two
// classes. Prints as it goes; master-side, serial products only.
#pragma once

#include <cstdint>

namespace qv {

// F packed N x N; C: N orbitals of N coefficients (changed); P: Natoms
// flags (0/1) per orbital.
void qm_t_i_diag(const double* F, double* C, const int32_t* offsets, const int32_t* P, int natoms, int N);
// Class numbers 0, 1, ... by first appearance of each pattern; returns the count.
int qm_t_i_set(int32_t* cls, const int32_t* P, int natoms, int N);
// F restricted to the functions of the flagged atoms (packed).
void qm_t_i_H(const double* F, double* h, const int32_t* offsets, const int32_t* flags, int natoms);
// The block of F with rows on the row atoms and columns on the column atoms (column by column).
void qm_t_i_H1(const double* F, double* h, const int32_t* offsets, const int32_t* rows, const int32_t* cols,
               int natoms);
// Column elimination of A (m columns of r) by plane rotations, X (m x m)
// the rotations; returns the number of leading columns with a pivot.
int qm_t_i_c0(double* A, double* X, int r, int m);

// Small pattern helpers.
int qm_t_i_cmp(const int32_t* a, const int32_t* b, int n);                // 1 when they differ
void qm_t_i_a(int32_t* out, const int32_t* a, const int32_t* b, int n);   // a AND b
void qm_t_i_an(int32_t* out, const int32_t* a, const int32_t* b, int n);  // a AND NOT b
int qm_t_i_m(const int32_t* v, int value, int n);                         // entries equal to value
int qm_t_i_n(const int32_t* offsets, const int32_t* flags, int natoms);   // functions on the flagged atoms
// Coefficients of the class-id orbitals (of the first norb) on the flagged
// atoms between C and the stacked block c: dir != 0 C to c, dir 0 back.
void qm_t_i_C(double* C, double* c, const int32_t* offsets, const int32_t* flags, const int32_t* cls, int id,
              int natoms, int norb, int dir);

}  // namespace qv
