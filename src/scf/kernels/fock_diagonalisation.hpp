// Fock matrices turned into orbitals without mixing orbital blocks, and
// orbital sets orthonormalised in the overlap metric. All collective: every
// process calls with the same counts; the master reads and writes records.
// Fock and overlap matrices packed; orbital records n orbitals of n
// coefficients; eigenvectors signed with their largest component positive.
#pragma once

namespace qv {

// Diagonalises F1 (or (F1 + F2) / 2 when F2 names another record) inside
// the orbital blocks [0, k1), [k1, k1 + k2), [k1 + k2, n) of the orbital
// record; writes the orbitals and the n energies (ascending within each
// block); with a difference record, the diagonal of (F1 - F2) / 2 in the new
// orbitals.
void diagFnn(const char* F1, const char* F2, const char* orbitals, const char* energies, const char* difference,
             int n, int k1, int k2);
// Diagonalises F inside orbitals first .. first + count - 1 only; the block's
// energies at energies[first ..]; the count x count rotation when named.
void diagFoo(const char* F, const char* orbitals, const char* rotation, const char* energies, int n, int first,
             int count);
// F = sum of c_i F_i over the first count matrices of the history record
// (skipping zero coefficients; c on the master), diagonalised in the current
// orbitals; each new orbital keeps the place of the old one it resembles
// most, then each block is ordered by energy.
void diis_diag(const char* history, const char* orbitals, const char* energies, const double* coefficients, int k1,
               int k2, int n, int count);
// Gram-Schmidt of the n orbitals of the record in the metric S, in order.
void orthCnn(const char* S, const char* orbitals, int n);
// The first m orbitals from source and orbitals m .. n - 1 from target,
// orthonormalised in order in the metric S, into target.
void orthCno(const char* S, const char* source, const char* target, int n, int m);

}  // namespace qv
