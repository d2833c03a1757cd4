// Arithmetic of the singles vectors (K stacked vo vectors, Nv x No, a
// fastest, whole on the master): linear combinations, the closed-shell dot
// product and the orbital-energy denominators. Master only: every other
// process returns at once.
#pragma once

namespace qv {

// Y[kY] = e Y[kY] + sum_k w_k X[kX + k], k < K; e = 0 does not read Y, a zero
// weight skips its source, K = 0 with e = 0 clears Y[kY].
void rsd_add_vo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv);
// out[k] = 2 <X[kx + k], Y[ky]>, k < K (the closed-shell spin sum).
void rsd_dot_vo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv);
// R = e R + c X / d (mode < 0) or + c d X (mode >= 0), d_ai = ev_a - eo_i;
// e = 0 does not read R.
void rsd_evo(const char* R, const char* X, const char* eo, const char* ev, int No, int Nv, double e, double c,
             int mode);

}  // namespace qv
