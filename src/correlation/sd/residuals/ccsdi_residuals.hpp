// The ionised-state product of the CCSD-transformed Hamiltonian on a vector
// of one-hole (X1_i, master) and two-hole-one-particle (X2_aij, voo, sliced
// over j) parts.
#pragma once

namespace qv {

// (G1, G2) = P exp(-T) (H - E_ref) exp(T) X at the amplitudes T1 (vo) and
// T2 (vvoo, holding t_abij + t_ai t_bj as the CCSD iteration leaves it), P the projection on the one-hole and two-hole-one-particle
// space, less the term of the vo block of the transformed Hamiltonian (the
// singles residual, zero where T solves the CCSD equations). Integrals as
// r_HT_CISDI with the vvvo block Rv; G1 and G2 are overwritten. Every
// process forms the whole product in memory; collective.
void r_HT_CCSDI(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                const char* J, const char* Rv, const char* T1, const char* T2, const char* X1, const char* X2,
                const char* G1, const char* G2, int No, int Nv);

}  // namespace qv
