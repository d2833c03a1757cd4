// Per-molecule set-up of the MM energies: parameter types, formal charges,
// multipole orders and slot counts, radii, process owners.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// What every MM kernel reads of one molecule: coordinates (3N, bohr), the
// parameter type of each atom, the BondList (rows bond_start, partners
// bond_atom, bond variants) and the non-bonded NeighbourList (rows
// near_start, partners near_atom, bonded partners removed), the block.
struct MmSystem {
  const double* coordinates;
  const int32_t* atom_type;
  const int32_t* bond_atom;
  const int32_t* bond_variant;
  const int32_t* near_atom;
  const int32_t* bond_start;
  const int32_t* near_start;
  const MmData* block;
  int N;
};

// The per-molecule arrays of one energy evaluation, in one arena block.
struct MmMolecule {
  MmSystem system;
  int32_t* formal_charge;
  int32_t* L;  // "pa" orders
  int32_t* L1;
  int32_t* Lt;
  int nL, nL1, nLt, sLt;
  double* radius;  // bohr
  void* arena;     // the first block taken: arena_free(arena) releases all
};
struct MoleculeBlock;
// Types, orders and radii (refusing atoms of incomplete types), the BondList
// of the molecule's bonds with their bond variants (a multiplicity the block
// does not list for the pair's types is refused with one line naming both
// atoms), and the NeighbourList within the sum of the radii without the
// listed partners; distributed: the neighbour search shared by all
// processes (collective).
void mm_setup(MmMolecule* out, const MoleculeBlock* molecule, const MmData* block, int distributed);

// Every pair of atom i with a lower-numbered partner j, bonded first (with
// its bond variant), then near (variant 0): f(j, v). Each unordered pair is
// met once, from the row of its higher-numbered atom.
template <class F>
void mm_pairs(const MmSystem& s, int i, F&& f) {
  for (int e = s.bond_start[i]; e < s.bond_start[i + 1]; ++e)
    if (s.bond_atom[e] < i) f(s.bond_atom[e], s.bond_variant[e]);
  for (int e = s.near_start[i]; e < s.near_start[i + 1]; ++e)
    if (s.near_atom[e] < i) f(s.near_atom[e], 0);
}
// Pair cut-off: the mean of the two types' "fa" r0.
double mm_rc(const MmData* block, int ti, int tj);

// Parameter type of each atom from its type field (width bytes each, cut at
// ":"; null: every name empty, generic rows by atomic number); formal charge
// (when asked) the integer after ":" less the type's "qa" q truncated toward
// zero. A name matching no row stops with one line naming the atom, its
// element and field, and the rows there are (together: every process types
// the same atoms, and the line is printed once).
void mm_str(int32_t* atom_type, int32_t* formal_charge, const int32_t* z, const char* fields, int width,
            const MmData* block, int N, bool together = false);
// Multipole orders L, L1 (and Lt) of block "pa" (0 without a row) and the slot
// counts nL = sum (L + 1)^2 - 1 (likewise nL1, nLt) and sLt = sum Lt.
void mm_Lm(int32_t* L, int32_t* L1, int32_t* Lt, int* nL, int* nL1, int* nLt, int* sLt, const int32_t* atom_type,
           const MmData* block, int N);
// out[i] = max(a[i], b[i]) + c.
void mm_Ln(int32_t* out, const int32_t* a, const int32_t* b, int c, int N);
// Cartesian components of orders 0 .. l summed over the atoms; offsets (when
// given) the running sums before each atom.
int mm_nl(int32_t* offsets, const int32_t* orders, int N);
// Counting sort of n items by a[i] + 4 b[i] (16 keys); offsets: 17 ints.
void mm_kll(int32_t* order, int32_t* offsets, const int32_t* a, const int32_t* b, int n);
// Owner of each atom: its rank among the atoms of its type, modulo nproc.
void mm_kn(int32_t* owner, const int32_t* atom_type, int A, int N, int nproc);
// Radius of each atom, half the "fa" r0 of its type; -1 at the first radius
// below 0.5 bohr, else 0.
int mm_r0(double* atom_radius, const int32_t* atom_type, const MmData* block, int N);
// Every atom's type has an "fa" and a "qa" row: otherwise one line naming the
// atom, its type and the row, and a stop. Radii below 0.5 bohr likewise.
void mm_check_atoms(const int32_t* atom_type, const char* fields, int width, const MmData* block, int N);

}  // namespace qv
