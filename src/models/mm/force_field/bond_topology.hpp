// Bond topology: the molecule's fixed-width connectivity lists against the
// compressed BondList, bond variants, and the comparison of two bond graphs.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// Connectivity (N x W partners, 0-based, ended by -1; parallel multiplicities)
// to a BondList of the entries with a non-zero multiplicity, in list order.
// Each output may be null; returns the number of entries kept.
int mm_Kb(int32_t* partners, int32_t* values, int32_t* offsets, int32_t* counts, const int32_t* connectivity,
          const int32_t* multiplicities, int W, int N);
// Removes from each row of a NeighbourList the atom itself and every atom of
// its connectivity list (whatever the multiplicity), in place; returns the
// new length.
int mm_Kb0(int32_t* atoms, int32_t* offsets, const int32_t* connectivity, int W, int N);
// A BondList back into connectivity form (entries with a non-zero value
// first, then -1 and 0); -1 when a row holds more than W such entries (that row
// is then left as it was), else 0.
int mm_bK(int32_t* partners, int32_t* multiplicities, const int32_t* bond_atom, const int32_t* values,
          const int32_t* bond_start, int W, int N);
// Multiplicities of a BondList into bond variants of the parameter block; an
// unlisted multiplicity sets its entry to -1 and returns -1 - (its entry) at
// once, later entries unconverted; 0 when all were converted.
int mm_mb(int32_t* values, const int32_t* bond_atom, const int32_t* bond_start, const int32_t* atom_type,
          const MmData* block, int N);
// Differences of list B against every entry of list A (one line each, B's
// multiplicity -1 where it lacks the bond); returns their number.
int mm_bcmp(const int32_t* partners_a, const int32_t* partners_b, const int32_t* values_a,
            const int32_t* values_b, const int32_t* offsets_a, const int32_t* offsets_b, int N);

}  // namespace qv
