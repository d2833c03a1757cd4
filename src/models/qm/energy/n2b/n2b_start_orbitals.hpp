// The first localised closed-shell orbitals of the one-electron orbital
// driver from hybrid clusters: the per-atom hybrid transforms of Heff
// (set-0 atom blocks, symmetric by half, distributed over the domains),
// clusters of strongly coupled hybrids, one diagonalisation per cluster,
// aufbau over all cluster orbitals, localisation inside each cluster and
// one atom per orbital. Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// *Co (No rows) and *Cv (N - No rows) new on the arena, Co below Cv; mode 1
// by atom (occOffsets and virtOffsets filled), mode 0 one orbital per row.
// b0, b1: the coupling selection (b1 also the block threshold of the copy
// of Heff); nb couplings per hybrid at most; nmax the largest cluster
// allowed (a larger one is refused with one line); tol the transforms'
// threshold; modeH 1 the two-level shift as strength, 0 |H|.
void qm_n1_C0(SparseBlockMatrix** Co, SparseBlockMatrix** Cv, int32_t* occOffsets, int32_t* virtOffsets, double** Heff,
              const int32_t* offsets, double b0, double b1, double tol, const int32_t* hcols, const int32_t* hrows,
              const int32_t* atomOwner, const int32_t* domain, const int32_t* domainOwner, int modeH, int No,
              int natoms, int nd, int nb, int nmax, int mode);

}  // namespace qv
