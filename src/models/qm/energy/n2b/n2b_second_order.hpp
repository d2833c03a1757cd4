// The second-order energy of the hybrid-orbital model over sparse,
// distributed group pairs, iteratively: the amplitudes X of all group
// pairs solve the coupled equations X Fvv - Foo X = -Fov in the group
// orbitals (qm_n1_Xvo), and E2 = sum X_ia F_ia, without the spin factor.
// Layouts as for the perturbative form (models/qm/hybrid
// distributed_second_order.hpp). Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// E2 (process 0; the others 0); Q's blocks overwritten by dE2/dF over the
// basis functions; G = dE2/dC and Y = dE2/dU, complete on every process.
// gap: the smallest orbital-energy difference of the preconditioner;
// gthr: the solver's threshold; screen: the products' screening; limit:
// its iterations. Returns the solver's status (kXvoConverged when the
// amplitudes converged).
int qm_n1_E2nBC(double* E2, SparseBlockMatrix* Q, double** Fpairs, double* const* G, double* const* Y,
                const double* const* C, double gap, double gthr, double screen, const double* const* U,
                const int32_t* offsets, const int32_t* members, const int32_t* groupOffsets, const int32_t* gcols,
                const int32_t* grows, const int32_t* groupOwner, const int32_t* occ, int ngroups, int natoms,
                int limit);

}  // namespace qv
