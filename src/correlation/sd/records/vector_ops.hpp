// Record arithmetic of the doubles vectors (K stacked vectors of a vvoo
// record, sliced over j): linear combinations, spin-adapted dot products and
// the orbital-energy denominators. Collective; factors and weights are the
// master's (broadcast before use).
#pragma once

namespace qv {

// Y[kY] = e Y[kY] + sum_k w_k X'[kX + k], k < K; X' = 2X - X~ (each pair
// block) when flag != 0; e = 0 does not read Y; a zero weight skips its source.
void rsd_add_vvoo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv,
                  int flag);
// K >= 0: out[k] = sum X[kx + k] (2Y - Y~)[ky], k < K; K < 0: the plain
// products, k < -K. On the master.
void rsd_dot_vvoo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv);
// X = e X + c Y / D (mode < 0) or + c D Y (mode >= 0), D_abij = ev_a + ev_b -
// eo_i - eo_j; e = 0 does not read X.
void rsd_evvoo(const char* X, const char* Y, const char* eo, const char* ev, int No, int Nv, double e, double c,
               int mode);
// The inner block of a full-space doubles vector (NV virtual, NO occupied):
// occupied 0..No-1, virtual 0..Nv-1. dir >= 1 copies it from big into small,
// dir < 1 writes small back into it (the rest of big unchanged). Slice j has
// the same owner in both records, so nothing travels.
void rsd_subset_vvoo(const char* big, const char* small, int NO, int NV, int No, int Nv, int dir);

}  // namespace qv
