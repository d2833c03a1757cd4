// Pair integrals of the local MP2: for every pair (i, j) of active occupied
// local orbitals, i owned here, the fitted K_ij(p, q) = (p j|q i) over the
// union of the two domains, from the per-orbital (m|x i) blocks and the
// inverse metric; x the local virtuals (orbital domains) or the projected
// functions of the domains' atoms (atom domains). And the back-contraction
// of atom-domain amplitudes. Collective.
#pragma once

namespace qv {

// Writes the pair-domain index and the pair block record (sparse_records.hpp)
// from the orbital-listed blocks, the metric (slot 0) and the domain record
// (count[no], rows of nv).
void ri_Rvvoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains);
// The same over atom domains from the group-blocked record of le_RmnoCnn
// (domain rows of atoms); every process prints its lists and windows.
void ri_Rnnoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains);
// out_i(n, x) = sum_j sum_m V^-1_nm sum_p B_j(m, p) T~_ij(p, x), T~ = 2T - T^T,
// over the group-blocked layout of values (out created), and the packed
// M x M sum of B_j T~_ij B_i^T over the fit functions into two_index
// (written by the master).
void ri_Pnnoo(const char* amplitudes, const char* out, const char* values, const char* index,
              const char* two_index, const char* metric, const char* domains);

}  // namespace qv
