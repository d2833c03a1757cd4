// The one- and two-particle density blocks of a closed-shell CISD ionised
// state.
#pragma once

namespace qv {

// The state (X1_i: No doubles, master; X2_aij: voo, sliced over j) as
// r_E_CISDI leaves it, normalised in the spin-adapted metric. With H_aij =
// 2 X2_aij - X2_aji: Doo_ij = -X1_i X1_j - sum_ak (H_aki X2_akj + H_aik
// X2_ajk), Dvo_ai = 2 sum_j H_aij X1_j, Dvv_ab = sum_ij H_aij X2_bij (full
// blocks, master); Poooo_ijkl = sum_a H_aij X2_akl, Pvooo_aijk = -2 H_ajk
// X1_i, Pvovo_abij = -sum_k (X2_bik H_ajk + X2_bki H_akj), Pvvoo_abij =
// sum_k H_aik H_bjk (the layouts of the integral blocks they replace).
// Every block is written over; the ionised state's energy above the
// reference is the contraction of these with the Fock blocks and integrals.
// Collective.
void r_D_CISDI(const char* Doo, const char* Dvo, const char* Dvv, const char* Poooo, const char* Pvooo,
               const char* Pvvoo, const char* Pvovo, const char* X1, const char* X2, int No, int Nv);

}  // namespace qv
