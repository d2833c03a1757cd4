// The relaxed gradient of the hybrid-orbital SCF on all processes: the
// relaxation density of the multipliers of the SCF parameters (the angles
// of the per-atom hybrid transforms, then the virtual-occupied rotations
// inside the clusters), the first-order change of the density along them.
#pragma once

#include "models/qm/energy/n2b_clusters.hpp"

namespace qv {

// lambda (nt + nvo, on every process) in the layout of the SCF step. dY
// (per atom n_i x n_i) = Y X(lambda's angles) and dD (per cluster, packed)
// the first-order cluster densities along lambda's rotations, both
// overwritten and complete on every process; Pr (c's density pattern)
// overwritten by Y dD Y' + dY D Y' + Y D dY', D the cluster densities c.D.
// Collective.
void qm_n2b_relaxation(SparseBlockMatrix* Pr, double* const* dY, double* const* dD, const double* lambda,
                       const QmN2bClusters& c, const QmN2bSetup& s);

}  // namespace qv
