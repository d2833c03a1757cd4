// The diagonals of the unrestricted one-particle densities of amplitude
// products, for the words that keep only the diagonal oo and vv blocks.
#pragma once

namespace qv {

// Collective. v_abij = c X_abij Y_abij over a vvoo block (a < NvA, b < NvB,
// i < NoI, j < NoJ, sliced over j), from e times the stored vectors (e = 0:
// from zero). Same-spin (same != 0, DoJ and DvB unused): DoI_i, DoI_j -= v,
// DvA_a, DvA_b += v. Mixed: DoI_i, DoJ_j -= v, DvA_a, DvB_b += v. The
// diagonals of Doo = -c sum_abk X_abik Y_abjk and Dvv = c sum_cij X_acij
// Y_bcij (and their spin partners) for the same X, Y.
void usd_dvvoo(const char* X, const char* Y, const char* DoI, const char* DoJ, const char* DvA, const char* DvB,
               int NoI, int NoJ, int NvA, int NvB, double c, double e, int same);

}  // namespace qv
