// Charge-charge electrostatics E = q^T K q / 2: K_ii the hardness "qa" u2
// with its bond-modified part, K_ij the damped Coulomb kernel for bonded and
// near pairs, 1/r for all others, 0 for an excluded bond ("eb" mv = 0).
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Serial form: K (packed, N(N+1)/2, set when given); g, H of q^T K q / 2 at
// fixed q; D (3N x N) += d(K q)/dx. Every output may be null.
void mm_V00(double* K, double* g, double* H, double* D, const double* q, const MmSystem& s);
// Distributed form for this process's atoms: V += the short-range part of
// K q (what differs from 1/r inside the cut-off, the excluded bonds
// removed, the diagonal), g += its gradient; the bare Coulomb sum of all
// pairs is the caller's.
void mm_V001(double* V, double* g, const double* q, const MmSystem& s);

}  // namespace qv
