// The closed-shell density of a symmetric Fock-like matrix F (set-0 atom
// blocks, symmetric by half, distributed) by canonical purification:
// eigenvalues in [0, 1], trace No, no eigenvectors. Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// *D: a new matrix on the arena. eps: the drop threshold of the products
// (eps/16 their screening). Returns 0 when the idempotency error stopped
// falling quadratically (or vanished, or fell to tolerance), -1 when
// maxsteps ran out first (D then the last iterate). A caller that needs D
// only to a given idempotency error passes it as tolerance.
int qm_n1_D0(SparseBlockMatrix** D, double** F, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* domain, double eps, const int32_t* domainOwner, int No, int n, int nd, int maxsteps,
             double tolerance = 0.0);

}  // namespace qv
