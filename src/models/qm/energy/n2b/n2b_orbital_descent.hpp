// One step that lowers the sum of the occupied orbital energies of a fixed
// symmetric one-electron matrix H (set-0 atom blocks, by half) by rotating
// the virtual orbitals into the occupied ones, the coefficient rows by
// atom as sparse matrices (occupied and virtual). Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// Returns -1 when the largest occupied row norm of c_i' H c_a is below tg
// (nothing replaced), else 0 after the step: C_o' = C_o + X C_v with X from
// the rotation solver (level shift s1, step bound s2, threshold tg,
// maxsteps), C_v copied; both laid out anew where the old ones were (Co
// below Cv on the arena). tp: the drop threshold of the oo and vv blocks.
int qm_n1_CH(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, double** H, const int32_t* offsets,
             const int32_t* occOffsets, const int32_t* virtOffsets, double s1, double s2, double tp, double tg,
             const int32_t* hcols, const int32_t* hrows, const int32_t* domain, const int32_t* domainOwner, int natoms,
             int nd, int maxsteps);

}  // namespace qv
