// Small helpers shared by the drivers of this folder (not entry points).
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv::two_electron {

// Integral classes of a pair of atoms: slot 10 l(second) + l(first).
inline constexpr int kClassSlots = 100;

inline const AtomicBasisBlock* atom_block(const BasisBlock* b, int a) { return b->atoms[a]; }
inline const double* centre(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
inline int64_t tri(int64_t i) { return i * (i + 1) / 2; }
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
bool class_lists(const BasisBlock* b, int a, int bb, double pair_tau, PrimitivePair** list, int32_t* count);

// A stop that every process reaches together: the master prints the reason
// and ends the group, the others wait for that end, so the line is never
// lost to an abort from elsewhere and appears once.
[[noreturn]] void stop_together(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Refuses a basis whose shells do not fit the 16 bits of a pair code.
void check_shell_count(const char* who, int64_t shells);

}  // namespace qv::two_electron
