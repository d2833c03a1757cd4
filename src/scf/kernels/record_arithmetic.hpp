// Arithmetic on record vectors, orbital-energy weights of packed matrices,
// occupied-virtual pairs by excitation energy (smeared occupations from the
// numerical library) and the Fock matrix of given orbitals and energies.
// Offsets and counts in doubles;
// packed matrices are lower triangles over the full index range.
#pragma once
#include <cstdint>

#include "numlib/numerics/smeared_occupations.hpp"  // frocc, fnfrocc, f1frocc

namespace qv {

// target[ot ..] = alpha X[ox ..] + beta Y[oy ..] over n doubles; a term
// with an exactly zero factor is not read; target may be X or Y. Calling
// process only.
void add_Xn(const char* target, const char* X, const char* Y, int64_t offset_target, int64_t offset_X,
            int64_t offset_Y, double alpha, double beta, int64_t n);
// *result = X[ox ..] . Y[oy ..] over n doubles. Calling process only.
void dot_Xn(const char* X, const char* Y, double* result, int64_t offset_X, int64_t offset_Y, int64_t n);
// *result = largest |X[o ..]| over n doubles (0 for n = 0). Calling process only.
void max_Xn(const char* X, double* result, int64_t offset, int64_t n);
// A(i, j) += x (e_i + e_j) B(i, j) for start <= j <= i < start + count (packed).
void addeoo(double* A, const double* B, const double* e, int start, int count, double x);
// A(i, j) += x e_j B(i, j) for first <= i < first + rows, start <= j < start + count (packed, i > j).
void addeov(double* A, const double* B, const double* e, int start, int count, int first, double x, int rows);
// All no nv pairs (virtual index from the first virtual, occupied index) in
// ascending ev[v] - eo[o]; ties to the lowest occupied orbital.
void sort_ievo(int32_t* pairs, const double* eo, const double* ev, int no, int nv);
// F = S C diag(e) C^T S (packed) from the packed overlap, orbitals and
// energies. Collective.
void scfSCeCS(const char* F, const char* S, const char* orbitals, const char* energies, int n);

}  // namespace qv
