// The quadruples terms of the third-order doubles in the fourth-order
// gradients: MP4SDQ and MP4SDTQ over canonical orbitals and the fourth-order
// series over non-canonical ones, whose one-particle terms do not reach the
// quadruples, so both take them from here.
#pragma once

namespace qv {

// With the first-order doubles T = -K / D, E(2) = e2 and nrm = <T, T>:
// U23 = -P[Q(T, T; K) + Q(K, T; T)] / D, Q23 = e2 T / D - nrm T, and
// G = P[Q(T, T; T)] (Q the quadruples product through the pair blocks
// Qoooo, Qvvoo, Qoo, Qvv, P the pair symmetrisation). Collective.
void sd_quadruples_doubles(const char* U23, const char* Q23, const char* G, const char* T, const char* K,
                           const char* eo, const char* ev, const char* Qoooo, const char* Qvvoo, const char* Qoo,
                           const char* Qvv, double e2, double nrm, int No, int Nv);

}  // namespace qv
