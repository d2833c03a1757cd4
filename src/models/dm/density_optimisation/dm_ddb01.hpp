// The DDb1 pair block of a one-orbital atom at R1 and a four-orbital atom at
// R2 with hybrid angle cs = (cos th, sin th): q1 = h^2, B = h^2 u u^T with u =
// (cos th, sin th e), e = (R1 - R2)/r in the order (z, x, y). Blocks packed
// 4x4 over (s, z, x, y); <W, B> = sum f_k W_k B_k (f 1 on the diagonal, 2 off
// it), Phi = w1 q1 + <W, B>. Directions (dh, dth) and (eh, eth). Coordinate
// forms over R1 (x, y, z; R2 the negative): X[10c + k] = dB_k/dR1_c,
// Hessians packed (xx, yx, yy, zx, zy, zz); they do not read W[0]. The g-
// and y-forms over (h, th) (dm_dgb01, dm_dyb01, dm_dyxb01) add; the others
// overwrite.
#pragma once

namespace qv {

void dm_ddb01(double* q1, double* B, const double* h, const double* cs, const double* R1, const double* R2);
void dm_ddb01x(double* X, const double* h, const double* cs, const double* R1, const double* R2);
void dm_ddb01g(const double* W, double* g, const double* h, const double* cs, const double* R1, const double* R2);
void dm_ddb01h(const double* W, double* H, const double* h, const double* cs, const double* R1, const double* R2);
// q1' = 2 h dh, B' = DB[dh, dth], and the coordinate derivative of B'.
void dm_dxb01(double* q1, double* B, const double* h, const double* cs, const double* dh, const double* dth,
              const double* R1, const double* R2);
void dm_dxb01x(double* X, const double* h, const double* cs, const double* dh, const double* dth, const double* R1,
               const double* R2);
// q1'' = 2 dh eh, B'' = D2B[(dh, dth), (eh, eth)].
void dm_dxxb01(double* q1, double* B, const double* h, const double* cs, const double* dh, const double* dth,
               const double* eh, const double* eth, const double* R1, const double* R2);
// Adds dPhi/dh, dPhi/dth; the coordinate derivatives of the <W, B> parts.
void dm_dgb01(const double* w1, const double* W, double* gh, double* gth, const double* h, const double* cs,
              const double* R1, const double* R2);
void dm_dgb01x(const double* W, double* Xh, double* Xth, const double* h, const double* cs, const double* R1,
               const double* R2);
// The coordinate gradient and Hessian of <W, B'>.
void dm_dgb01g(const double* W, double* g, const double* h, const double* cs, const double* dh, const double* dth,
               const double* R1, const double* R2);
void dm_dgb01h(const double* W, double* H, const double* h, const double* cs, const double* dh, const double* dth,
               const double* R1, const double* R2);
// Adds the Hessian of Phi over (h, th) applied to (dh, dth); the coordinate
// derivatives of its <W, .> parts.
void dm_dyb01(const double* w1, const double* W, double* gh, double* gth, const double* h, const double* cs,
              const double* dh, const double* dth, const double* R1, const double* R2);
void dm_dyb01x(const double* W, double* Xh, double* Xth, const double* h, const double* cs, const double* dh,
               const double* dth, const double* R1, const double* R2);
// Adds d<W, B''>/dh and d<W, B''>/dth (w1 not read: q1 has no third derivative).
void dm_dyxb01(const double* w1, const double* W, double* gh, double* gth, const double* h, const double* cs,
               const double* dh, const double* dth, const double* eh, const double* eth, const double* R1,
               const double* R2);
// Line terms along h + t dh (th fixed): q = (h^2, 2 h dh, 2 dh^2), B the
// three blocks of value and first and second t-derivatives.
void dm_dd2b01(double* q, double* B, const double* h, const double* dh, const double* cs, const double* R1,
               const double* R2);

}  // namespace qv
