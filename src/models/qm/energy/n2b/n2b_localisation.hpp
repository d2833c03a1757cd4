// The fourth-power localisation pass of the one-electron orbital driver:
// the occupied orbitals (sparse coefficient rows by atom over the set-0
// functions) rotated among themselves to increase the sum over orbitals,
// atoms and shells of the squared shell populations. Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// The pass on a private copy of Co (Co and Cv unchanged; nothing left on
// the arena): a Jacobi start, then up to outer steps of qm_n1_C4o, each
// followed by the orthonormalisation (thresholds to, to2; 5 steps).
void qm_n1_C4(const SparseBlockMatrix* Co, const int32_t* offsets, const int32_t* occOffsets, const int32_t* domain,
              double a, double b, double tg, double to, double to2, const int32_t* domainOwner, int natoms, int nd,
              int inner, int outer);
// One step: -1 when the rotation gradient is below tg (C unchanged), else
// 0 with *C replaced by its first-order rotation (a: curvature floor
// factor, b: step bound).
int qm_n1_C4o(SparseBlockMatrix** C, const int32_t* offsets, const int32_t* occOffsets, const int32_t* domain,
              const int32_t* domainOwner, int natoms, double a, double b, double tg, int nd, int inner);

}  // namespace qv
