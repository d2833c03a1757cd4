// The one- and two-particle density blocks of a closed-shell CIS state.
#pragma once

namespace qv {

// Of the pair of states (s1, s2), 0 the reference and k >= 1 vector k-1 of
// U: (0, 0) all blocks zero; (0, k) the transition density Dvo = 2 U_k-1,
// the rest zero; (k, k) the excited state with T = U_k-1: Doo_ij = -2
// sum_a T_ai T_aj, Dvv_ab = 2 sum_i T_ai T_bi, Dvo = 0, Pvvoo_abij = 4 T_ai
// T_bj, Pvovo_abij = -2 T_bi T_aj (vvoo layouts, sliced over j). T is a vo
// scratch record. Any other pair stops naming both (the drivers refuse them
// before the SCF). Collective.
void r_D_CIS(const char* Doo, const char* Dvv, const char* Dvo, const char* Pvvoo, const char* Pvovo, const char* T,
             const char* U, int No, int Nv, int s1, int s2);

}  // namespace qv
