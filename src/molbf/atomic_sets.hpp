// Atomic function sets of the molecular basis functions: the per-atom (or
// per-element) descriptor arrays L, n, c, o, v, e, the function counts over
// them, and the per-atom, per-l coefficient, matrix and vector blocks.
//
// Within one l the radial functions are ordered core, occupied valence (at
// most one), virtual; each stands for its 2l + 1 components.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;

// Descriptor arrays; the caller supplies the tables of natoms pointers
// (n, c, o, v and, when wanted, e), mbf_nbas fills them and sets L.
struct MbfAtomSets {
  int32_t* L = nullptr;    // highest l per atom; negative: no functions
  int32_t** n = nullptr;   // radial functions per l
  int32_t** c = nullptr;   // core functions per l
  int32_t** o = nullptr;   // occupied valence functions per l: 0 or 1
  int32_t** v = nullptr;   // virtual functions per l: n - c - o
  int32_t** e = nullptr;   // valence electrons per l (optional)
};

// Kinds of a coefficient-block table.
constexpr int kMbfSquare = 1;   // n x n, row j the coefficients of function j
constexpr int kMbfPacked = 0;   // n (n + 1) / 2, lower triangle by rows
constexpr int kMbfVector = -1;  // n values

// Fills the descriptors from the atoms' basis blocks (a null block: L = -1)
// in one arena block of 32-bit integers starting at sets.L; freeing sets.L
// with the arena releases it.
void mbf_nbas(MbfAtomSets& sets, const AtomicBasisBlock* const* blocks, int natoms);
// Sum of (2l + 1) counts[a][l] over the m atoms of list (atoms 0 .. m-1
// without a list); per_atom (optional) receives each listed atom's total at
// its list position. 0 without counts or for m < 1.
int64_t mbf_nf(int64_t* per_atom, const int32_t* const* counts, const int32_t* L, const int32_t* list, int m);
// Sum of (2l + 1) counts[l] over l = 0 .. L of one atom.
int64_t mbf_nf1(const int32_t* counts, int L);

// Coefficient blocks table[a][l] of the kind in two arena blocks (the pointer
// tables, then the data area at table[0][0] when there is one); returns the
// doubles of the data area. Release: free the data area, then the table
// block (*pointers).
int64_t mbf_clmem(double*** table, double*** pointers, const int32_t* const* n, const int32_t* L, int natoms,
                  int kind);
// Sets every square block to the identity.
void mbf_c10(double** const* C, const int32_t* const* n, const int32_t* L, int natoms);

}  // namespace qv
