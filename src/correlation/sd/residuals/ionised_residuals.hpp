// The ionised-state products: the Hamiltonian on a vector of one-hole (X1_i,
// master) and two-hole-one-particle (X2_aij, voo, sliced over j) parts.
#pragma once

namespace qv {

// (G1, G2) = (H - E_ref) X over the oooo (W), vooo (Ro), vvoo (K) and vovo
// (J) integrals and the vo Fock block F; G1 and G2 are overwritten.
void r_HT_CISDI(const char* eo, const char* ev, const char* F, const char* W, const char* Ro, const char* K,
                const char* J, const char* X1, const char* X2, const char* G1, const char* G2, int No, int Nv);

}  // namespace qv
