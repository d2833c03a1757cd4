// MM0 atom typing and the per-atom multipole bookkeeping.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// Types of the N atoms: each label (32 characters per atom, null: all empty)
// cut at its first ":" (the number behind it is the sub-index, 0 without)
// matched against the types' names in order; "@Z" matches every atom of
// atomic number Z. An atom no type matches stops with one line naming it,
// its element and label, and the types there are (together: every process
// types the same atoms, and the line is printed once).
void mm0_str(int32_t* types, int32_t* subindex, const int32_t* z, const char* labels, const unsigned char* block, int N,
             bool together = false);
// Multipole order per atom (3 if h33 > 0, else 2 if h22 > 0, else 1 if
// h11 > 0, else 0), the multipole count M = sum (l+1)^2 - 1 and the packed
// response size P = sum n(n+1)/2 of those counts.
void mm0_lm(int32_t* orders, int* M, int* P, const int32_t* types, const double* atom_rows, int N);
// radii[i] = r0 of the atom's type; -1 at the first atom whose r0 is below
// 0.5 (radii written up to it), else 0.
int mm0_r0n(double* radii, const int32_t* types, const double* atom_rows, int N);
// 16 values per atom: the charge, then order l at 16 i + l^2 scaled by 3,
// 15, 105 (l = 1, 2, 3), zeros elsewhere; multipoles packed atom by atom
// without the charges.
void mm_cqm(double* out, const double* charges, const double* multipoles, const int32_t* orders, int N);
// One line per atom: the type's name, the charge, the multipoles by order.
void mm_prn(FILE* out, const double* charges, const double* multipoles, const int32_t* types, const int32_t* orders,
            const unsigned char* block, int N);

}  // namespace qv
