// Record arithmetic of the doubles vectors (K stacked vectors of a vvoo
// record, sliced over j): linear combinations, spin-adapted dot products and
// the orbital-energy denominators. Collective; factors and weights are the
// master's (broadcast before use).
#pragma once

namespace qv {

// Y[kY] = e Y[kY] + sum_k w_k X'[kX + k], k < K; X' = 2X - X~ (each pair
// block) when flag is 1, X~ when -1, else X; e = 0 does not read Y; a zero
// weight skips its source.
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
// The unrestricted forms over blocks X_abij, a < NvA, b < NvB, i < NoI,
// j < NoJ (sliced over j): Y[kY] = e Y[kY] + sum_k w_k X[kX + k] (K = 0
// rescales Y by e); X = e X + c Y / D or c D Y with D_abij = evA_a + evB_b -
// eoI_i - eoJ_j.
void usd_add_vvoo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int NoI, int NoJ,
                  int NvA, int NvB);
void usd_evvoo(const char* X, const char* Y, const char* eoI, const char* eoJ, const char* evA, const char* evB,
               double e, double c, int NoI, int NoJ, int NvA, int NvB, int mode);
// Plain products out[k] = sum X[kx + k] Y[ky], k < K, onto the master.
void usd_dot_vvoo(const char* X, const char* Y, double* out, int kx, int ky, int K, int NoI, int NoJ, int NvA,
                  int NvB);
// R_baji = d0 R_baji + d1 X_abij: X (Na, Nb, Ni, Nj) sliced over j, R (Nb,
// Na, Nj, Ni) sliced over i; each block moves once from its owner in X to
// its owner in R. d0 = 0 does not read R.
void usd_tpos(const char* R, const char* X, int Ni, int Nj, int Na, int Nb, double d0, double d1);
void rsd_subset_vvoo(const char* big, const char* small, int NO, int NV, int No, int Nv, int dir);
// rsd_add_vvoo on voo vectors (Nv No doubles per slice j, no flag).
void rsd_add_voo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv);
// Keeps in vector 0 of T only the T_abij with a and b in the domain of pair
// (i, j); mask (int32, master) holds n_ij at i + No j, then the domain of
// (i, j) at No^2 + (i + No j) Nv, n_ij virtual numbers from 0.
void rsd_zero_vvoo(const char* T, const char* mask, int No, int Nv);
// Master prints the counts of vector k of T by magnitude, bin i holding
// 10^-(i+1) < |x| <= 10^-i (bin 0 also the larger, bin 9 also the smaller
// and zero), " %11.9lf %10lld" with 10^-i.
void rsd_n10_vvoo(const char* T, int k, int No, int Nv);

}  // namespace qv
