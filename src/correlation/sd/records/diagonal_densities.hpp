// The diagonals of the closed-shell one-particle densities of amplitude
// products, for the methods that keep only the diagonal oo and vv blocks.
#pragma once

namespace qv {

// Master only. Do_i = [Do_i] - c sum_a X_ai Y_ai, Dv_a = [Dv_a] + c sum_i
// X_ai Y_ai; the stored vectors taken (unscaled) when e != 0.
void rsd_dvo(const char* X, const char* Y, const char* Do, const char* Dv, int No, int Nv, double c, double e);
// Collective. v_abij = c X_abij (Y_abij - Y_baij / 2): Do_i, Do_j -= v and
// Dv_a, Dv_b += v, from e times the stored vectors (e = 0: from zero); the
// diagonals of Doo = -c sum_abk X_abik S(Y)_abjk, Dvv = c sum_cij X_acij
// S(Y)_bcij for pair-symmetric X and Y (S(Y) = 2Y - Y~).
void rsd_dvvoo(const char* X, const char* Y, const char* Do, const char* Dv, int No, int Nv, double c, double e);

}  // namespace qv
