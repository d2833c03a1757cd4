// Orbitals looked at atom by atom: populations on the atoms, the density of
// the free atoms, and sums of per-function values by fragment.
#pragma once
#include <cstdint>

namespace qv {

// Collective: the master prints "pop:" and, one line per atom, the
// populations of orbitals first .. first + count - 1 of record C (rows of n)
// on each atom: Mulliken (squared = 0, S the packed overlap) or, with
// squared != 0, the sums of squares of (S C) over the atom's functions (pass
// S^(1/2) for Loewdin populations). The atoms' first functions (natoms + 1
// int32) come from record off.
void Spop(const char* S, const char* C, const char* off, int natoms, int n, int first, int count, int squared);
// Collective: the master writes the packed sum of the free atoms' densities
// (each atom's occupied atomic orbitals with their occupations, a block on
// the diagonal; nothing between atoms) to the output record.
void atD0nn(const char* molecule, const char* basis, const char* out);
// out (count x nfrag, row by row) := for each row s the sums of the row's n
// values by fragment, value j going to slot fragment[j] (0-based).
void fragsnn(double* out, const double* values, const int32_t* fragment, int count, int n, int nfrag);

}  // namespace qv
