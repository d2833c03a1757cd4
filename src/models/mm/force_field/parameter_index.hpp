// Index tables of the MM parameter block: constant-time look-up of the row of
// an atom type, a pair (bonded with a multiplicity, or not bonded), an angle
// and a bonded quadruple.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// Builds every index table of a block whose rows are read (the block is the
// newest arena block); returns it.
MmData* mm_index(MmData* block);
// The derived key list of a mode (0 pairs smaller type first, 1 arms of the
// angle keys, 2 end bonds of the quadruple keys, 3 ends with their middle
// bond), distinct entries in order of first appearance; 3 ints an entry (5 in
// mode 3). With list set, *list becomes an arena block the caller frees.
// skip: leave out entries with a zero multiplicity. Returns the length.
int mm_bn(int32_t** list, const MmData* block, int skip, int mode);
// 2s + (1 when tb < ta) for the pair slot s of (ta, tb, m); -1 when m is not
// listed for the pair.
int mm_lbij(const int32_t* bv_list, const int32_t* bv_start, int ta, int tb, int m, int A);
// Bond variant of multiplicity m for parameter types ta, tb: 0 for m = 0, the
// 1-based position when listed, -1 otherwise.
int mm_mbij(const MmData* block, int ta, int tb, int m);
// Pair slot of parameter types with bond variant v (0: not bonded).
int mm_pair_slot(const MmData* block, int ti, int tj, int v);
// Triple-index slot of the angle (ta, m1, tc, m2, tb), -1 when it has none.
int mm_tri_slot(const MmData* block, int ta, int m1, int tc, int m2, int tb);
// Quadruple-index slot of (t1, m12, t2, m23, t3, m34, t4), -1 when it has none.
int mm_quad_slot(const MmData* block, int t1, int m12, int t2, int m23, int t3, int m34, int t4);

}  // namespace qv
