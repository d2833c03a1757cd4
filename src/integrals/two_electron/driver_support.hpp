// Small helpers shared by the drivers of this folder (not entry points).
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv::two_electron {

// Integral classes of a pair of atoms: slot 10 l(second) + l(first).
inline constexpr int kClassSlots = 100;

inline const AtomicBasisBlock* atom_block(const BasisBlock* b, int a) { return b->atoms[a]; }
inline const double* centre(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
inline int64_t tri(int64_t i) { return packed_size(i); }
// Packed index of (i, j) in either order.
inline int64_t pair_index(int64_t i, int64_t j) { return i >= j ? tri(i) + j : tri(j) + i; }
// Functions of shell s of the molecule.
inline int shell_size(const BasisBlock* b, int s) { return b->fshell[s + 1] - b->fshell[s]; }
// Shells of angular momentum l on an atomic block (0 beyond its lmax).
inline int shells_of(const AtomicBasisBlock* a, int l) { return l >= 0 && l <= a->lmax ? a->nsl[l] : 0; }

// Functions of the degrees below l of an atom.
inline int degree_offset(const AtomicBasisBlock* b, int l) { return l > b->lmax ? b->nf : b->fshell[b->fsl[l]]; }

// The class lists of atoms (a, b) with their Hermite products (setdbbLL
// called with b first: slot 10 l(a) + l(b)); false when all are empty (then
// nothing is taken from the arena).
bool class_lists(const BasisBlock* b, int a, int bb, double pair_tau, PrimitivePair** list, int32_t* count,
                 bool field = false);

// The group-wide stop of the drivers.
using qv::stop_together;

// Refuses a basis whose shells do not fit the 16 bits of a pair code.
void check_shell_count(const char* who, int64_t shells);

// Sequential writes at the end of a record, which grows first when the
// planned size was short (the plan comes from estimates, the contents
// from the values).
struct RecordAppender {
  const char* name;
  int64_t end;   // bytes written
  int64_t size;  // bytes allocated
};
void append(RecordAppender& a, const void* data, int64_t bytes);

// Per-degree fit lists of every fit atom (setdbL, prodbL): tables[k][l],
// counts[k][l]; an atom without fit shells keeps null lists. Taken from the
// arena with tables first: arena_free(tables) releases them.
struct FitAtomLists {
  PrimitivePair*** tables;
  int32_t** counts;
};
FitAtomLists fit_atom_lists(const BasisBlock* fit);

// Header of a per-process three-index index record (fit_integral_records.hpp)
// up to the first shell block, the owned shells being those of the atoms
// owner gives this process; returns their count.
int three_index_header(int32_t* words, const BasisBlock* basis, const BasisBlock* fit, const int32_t* owner);

}  // namespace qv::two_electron
