// Pair integrals of the local MP2 over orbital domains: for every pair (i,
// j) of active occupied local orbitals, i owned here, the fitted
// K_ij(p, q) = (p j|q i) over the union of the two virtual domains, from
// the orbital-listed (m|a i) blocks and the inverse metric. Collective.
#pragma once

namespace qv {

// Writes the pair-domain index and the pair block record (sparse_records.hpp)
// from the orbital-listed blocks, the metric (slot 0) and the domain record
// (count[no], rows of nv).
void ri_Rvvoo(const char* pair_values, const char* pair_index, const char* values, const char* index,
              const char* metric, const char* domains);

}  // namespace qv
