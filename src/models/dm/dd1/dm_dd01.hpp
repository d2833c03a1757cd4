// Pair density blocks of the dd1 state: what one pair adds to the derived
// blocks of its atoms, with the atoms' mixing angles applied. The axial block
// A(h, c, s, e) has s-s entry h (1 + c)/2, s-p entries h (s/2) e and p-p
// entries h ((1 - c)/2) e e^T, e from the atom to its partner. Blocks packed
// 4x4 (s, z, x, y); W weights contract as <W, B> = sum f_k W_k B_k (f 1 on
// the diagonal, 2 off it). Coordinate forms differentiate with respect to
// the first position (the second gets the negative); X[10k + m] is element
// m along x, y, z; Hessians packed (xx, yx, yy, zx, zy, zz). Outputs are
// overwritten except those of the yx forms, which add.
#pragma once

namespace qv {

// Mixed pair, the one-orbital atom at R1, the four-orbital one at R2 with
// angle pair cs: q1 = t, B = A(t, c, s, (R1 - R2)/r).
void dm_dd01(double* q1, double* B, const double* t, const double* cs, const double* R1, const double* R2);
// Along (dt, dphi) (dt may be null: 0).
void dm_dx01(double* q1, double* B, const double* dt, const double* dphi, const double* t, const double* cs,
             const double* R1, const double* R2);
// gt = w1 + <W, dB/dt>, gphi = <W, dB/dphi>.
void dm_dy01(double* gt, double* gphi, const double* w1, const double* W, const double* t, const double* cs,
             const double* R1, const double* R2);
// Adds the Hessian of w1 q1 + <W, B> over (t, phi) applied to (dt, dphi).
void dm_dyx01(double* gt, double* gphi, const double* dt, const double* dphi, const double* w1, const double* W,
              const double* t, const double* cs, const double* R1, const double* R2);
void dm_dd01x(double* X, const double* t, const double* cs, const double* R1, const double* R2);
void dm_dy01x(double* Gt, double* Gphi, const double* W, const double* t, const double* cs, const double* R1,
              const double* R2);
void dm_dd01g(double* g, const double* W, const double* t, const double* cs, const double* R1, const double* R2);
void dm_dd01h(double* H, const double* W, const double* t, const double* cs, const double* R1, const double* R2);

// Two four-orbital atoms a at R1 and b at R2, e = (R1 - R2)/r, the pair's
// axis u and w = u x e, t = (t0, t1, t2, t3): Ba = A(t0, csa, -e), Bb =
// A(t0, csb, e), Pi = t1 u u^T + t2 (u w^T + w u^T) + t3 w w^T into C when
// given, else into both blocks (a null C' or Wc likewise). In the
// coordinate forms u follows the bond as the re-projection of the given one.
void dm_dd11(double* Ba, double* Bb, double* C, const double* t, const double* csa, const double* csb, const double* u,
             const double* R1, const double* R2);
// Along (dt, dphia, dphib); a null dt holds the pair values (no Pi part).
void dm_dx11(double* Ba, double* Bb, double* C, const double* dt, const double* dphia, const double* dphib,
             const double* t, const double* csa, const double* csb, const double* u, const double* R1,
             const double* R2);
// gt (4), gphia, gphib of <Wa, Ba> + <Wb, Bb> (+ <Wc, Pi>).
void dm_dy11(double* gt, double* gphia, double* gphib, const double* Wa, const double* Wb, const double* Wc,
             const double* t, const double* csa, const double* csb, const double* u, const double* R1,
             const double* R2);
// Adds the Hessian over (t0, phia, phib) applied to (dt0, dphia, dphib).
void dm_dyx11(double* gt0, double* gphia, double* gphib, const double* dt, const double* dphia, const double* dphib,
              const double* Wa, const double* Wb, const double* t, const double* csa, const double* csb,
              const double* u, const double* R1, const double* R2);
void dm_dd11x(double* Xa, double* Xb, double* XC, const double* t, const double* csa, const double* csb,
              const double* u, const double* R1, const double* R2);
// G[4k + v] = d gt_v / d R1_k; Ga, Gb (3) of the angle gradients.
void dm_dy11x(double* G, double* Ga, double* Gb, const double* Wa, const double* Wb, const double* Wc, const double* t,
              const double* csa, const double* csb, const double* u, const double* R1, const double* R2);
void dm_dd11g(double* g, const double* Wa, const double* Wb, const double* Wc, const double* t, const double* csa,
              const double* csb, const double* u, const double* R1, const double* R2);
void dm_dd11h(double* H, const double* Wa, const double* Wb, const double* Wc, const double* t, const double* csa,
              const double* csb, const double* u, const double* R1, const double* R2);

}  // namespace qv
