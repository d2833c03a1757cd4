// The DDb1 pair block of two four-orbital atoms: a sigma bond h^2 u u^T of
// two hybrids u1 = (c1, -s1 e), u2 = (c2, s2 e) (e = (R1 - R2)/r, the
// lower-index atom at R1) and the pi block P = t^2 (I - e e^T) + w_perp
// w_perp^T (t = w.e) that both atoms receive. Blocks packed 4x4 over (s, z, x,
// y); three-vectors w, v in the order (z, x, y).
#pragma once

namespace qv {

// B1 = h^2 u1 u1^T + P, B2 = h^2 u2 u2^T + P (overwritten).
void dm_ddb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double* w,
              const double* R1, const double* R2);
// The same split into the angle-free sigma parts S1 = h^2 (1, -e)(1, -e)^T,
// S2 = h^2 (1, e)(1, e)^T and the pi part Pi (s row zero); p = (h, w).
void dm_cddb11(double* Pi, double* S1, double* S2, const double* p, const double* R1, const double* R2);
// Replaces w by the one of +-w_perp +- t e on the side of the reference v
// (P unchanged).
void dm_zdb11(double* w, const double* v, const double* R1, const double* R2);
// Start value of w from the p-p part of a target block M and the pair's pi
// value b (at most 2; above, or not finite, the run stops naming the pair,
// given as its index when pair >= 0).
void dm_t1db11(const double* M, double* w, const double* R1, const double* R2, double b, int pair = -1);

// Forms over the pair's variables (h, th1, th2, w) and R1 (x, y, z; R2 the
// negative). Phi = <W1, B1> + <W2, B2> (<W, B> = sum f_k W_k B_k, f 1 on the
// diagonal, 2 off it); directions (dh, dth1, dth2, dw) and (eh, eth1, eth2,
// ew). X[10c + k] = dB_k/dR1_c; Hessians packed (xx, yx, yy, zx, zy, zz);
// Xw[3c + i] = d/dR1_c of dPhi/dw_i. The coordinate forms do not read W[0].
// dm_dgb11, dm_dyb11 and dm_dyxb11 add; the others overwrite. Arguments
// named unused are not read.
void dm_ddb11x(double* X1, double* X2, const double* h, const double* cs1, const double* cs2, const double* w,
               const double* R1, const double* R2);
void dm_ddb11g(const double* W1, const double* W2, double* g, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* R1, const double* R2);
void dm_ddb11h(const double* W1, const double* W2, double* H, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* R1, const double* R2);
// Prints dm_ddb11h beside central differences of dm_ddb11g in R1 (moved by
// 2^-16 and restored).
void dm_ddb11h_test(const double* W1, const double* W2, const double* h, const double* cs1, const double* cs2,
                    const double* w, double* R1, const double* R2);
// B' = DB[d] and its coordinate derivative.
void dm_dxb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double* w,
              const double* dh, const double* dth1, const double* dth2, const double* dw, const double* R1,
              const double* R2);
void dm_dxb11x(double* X1, double* X2, const double* h, const double* cs1, const double* cs2, const double* w,
               const double* dh, const double* dth1, const double* dth2, const double* dw, const double* R1,
               const double* R2);
// B'' = D2B[d, e] (w unused).
void dm_dxxb11(double* B1, double* B2, const double* h, const double* cs1, const double* cs2, const double* unused,
               const double* dh, const double* dth1, const double* dth2, const double* dw, const double* eh,
               const double* eth1, const double* eth2, const double* ew, const double* R1, const double* R2);
// Adds the gradient of Phi; the coordinate derivatives of its four parts.
void dm_dgb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double* gw, const double* h,
              const double* cs1, const double* cs2, const double* w, const double* R1, const double* R2);
void dm_dgb11x(const double* W1, const double* W2, double* Xh, double* Xth1, double* Xth2, double* Xw, const double* h,
               const double* cs1, const double* cs2, const double* w, const double* R1, const double* R2);
// The coordinate gradient and Hessian of Phi' = <W1, B1'> + <W2, B2'>.
void dm_dgb11g(const double* W1, const double* W2, double* g, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* dh, const double* dth1, const double* dth2, const double* dw,
               const double* R1, const double* R2);
void dm_dgb11h(const double* W1, const double* W2, double* H, const double* h, const double* cs1, const double* cs2,
               const double* w, const double* dh, const double* dth1, const double* dth2, const double* dw,
               const double* R1, const double* R2);
// Adds the Hessian of Phi applied to d (w unused); the coordinate
// derivatives of its four parts.
void dm_dyb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double* gw, const double* h,
              const double* cs1, const double* cs2, const double* unused, const double* dh, const double* dth1,
              const double* dth2, const double* dw, const double* R1, const double* R2);
void dm_dyb11x(const double* W1, const double* W2, double* Xh, double* Xth1, double* Xth2, double* Xw, const double* h,
               const double* cs1, const double* cs2, const double* unused, const double* dh, const double* dth1,
               const double* dth2, const double* dw, const double* R1, const double* R2);
// Adds dPhi''/dh, dPhi''/dth1, dPhi''/dth2 (Phi'' has no w part: gw, w, dw
// and ew unused).
void dm_dyxb11(const double* W1, const double* W2, double* gh, double* gth1, double* gth2, double* gw, const double* h,
               const double* cs1, const double* cs2, const double* w, const double* dh, const double* dth1,
               const double* dth2, const double* dw, const double* eh, const double* eth1, const double* eth2,
               const double* ew, const double* R1, const double* R2);
// Line terms along (h, w) + t (dh, dw), angles fixed: per atom the value and
// the first and second t-derivatives (30 values each); p = (h, w), dp = (dh, dw).
void dm_dd2b11(double* L1, double* L2, const double* p, const double* dp, const double* cs1, const double* cs2,
               const double* R1, const double* R2);

}  // namespace qv
