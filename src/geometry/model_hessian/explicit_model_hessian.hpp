// The H0 model Hessian as an explicit packed matrix, and the H0 theory.
// Packed: the lower triangle of the 3n x 3n matrix by rows, element (p, q),
// p >= q, at p(p+1)/2 + q; coordinate 3 atom + component.
#pragma once
#include <cstdint>

namespace qv {

// H = H0 of the structure (cleared first). Local to the calling process.
void mm_H0_n2(double* H, const double* xyz, const int32_t* Z, int n);
// Adds every H0 term to H: stretches, bends, out-of-plane terms, torsions over
// the neighbour rows (columns, offsets; each row holds its own atom, skipped).
void mm_H0nn(double* H, const double* xyz, const double* const* rows, const int32_t* columns, const int32_t* offsets,
             int n);
// H += x S at the block of atoms (a, b), S symmetric (6 packed values).
void mm_add6c(double* H, const double* S, int a, int b, double x);
// H += x P at the block with rows of atom b and columns of atom a (P row by
// row); a = b adds x (P + P^T).
void mm_add9c(double* H, const double* P, int a, int b, double x);
// The theory word H0 (master only): energy 0, zero gradient and H0 of the
// structure in "Molecule", at every level.
void EnH0(const char* energy, const char* gradient, const char* hessian, const char* molecule);

}  // namespace qv
