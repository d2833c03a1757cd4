// Contributions of one atom pair to the per-atom pair sums of the dd1 map
// (angle-free), with their transposed products, coordinate derivatives and
// the gradient and Hessian of their contractions. Blocks are packed 4x4
// (s, z, x, y); W blocks are trace-product weights, <W, B> = sum f_k W_k B_k
// (f 1 on the diagonal, 2 off it). d = R1 - R2, r = |d|. Derivatives are with
// respect to R1 (those with respect to R2 are their negatives): X[10k + m]
// is the derivative of element m along x, y, z; a gradient has 3 values, a
// Hessian 6 packed (xx, yx, yy, zx, zy, zz). Every routine overwrites its
// outputs; none guards coincident positions.
#pragma once

namespace qv {

// Mixed pair, R1 the one-orbital atom, R2 the four-orbital one, n = d/r,
// P = (1, n)(1, n)^T.
void dm_cdd01(double* V, const double* x, const double* R1, const double* R2);   // V = x P
void dm_cydd01(double* y, const double* W, const double* R1, const double* R2);  // y = <W, P>
void dm_cdd01x(double* X, const double* x, const double* R1, const double* R2);
void dm_cydd01x(double* g, const double* W, const double* R1, const double* R2);  // d<W, P>/dR1
void dm_cdd01g(double* g, const double* W, const double* x, const double* R1, const double* R2);
void dm_cdd01h(double* H, const double* W, const double* x, const double* R1, const double* R2);
// V = a^2 P (the bond-amplitude form).
void dm_cddb01(double* V, const double* a, const double* R1, const double* R2);

// Two four-orbital atoms a at R1 and b at R2, e = d/r, the pair's axis u
// (unit, perpendicular to the bond), w = u x e; t = (t0, t1, t2, t3):
// C = t1 u u^T + t2 (u w^T + w u^T) + t3 w w^T (p-p), Va = t0 (1, -e)(1, -e)^T,
// Vb = t0 (1, e)(1, e)^T. In the coordinate forms u turns with the bond: it
// is the given vector re-projected perpendicular to the moved bond, so the
// second derivatives are those of that function of R1.
void dm_cdd11(double* C, double* Va, double* Vb, const double* t, const double* u, const double* R1, const double* R2);
// y (4) = the derivatives over t of <Wc, C> + <Wa, Va> + <Wb, Vb>.
void dm_cydd11(double* y, const double* Wc, const double* Wa, const double* Wb, const double* u, const double* R1,
               const double* R2);
void dm_cdd11x(double* XC, double* Xa, double* Xb, const double* t, const double* u, const double* R1,
               const double* R2);
// G[4k + v] = d y_v / d R1_k.
void dm_cydd11x(double* G, const double* Wc, const double* Wa, const double* Wb, const double* u, const double* R1,
                const double* R2);
void dm_cdd11g(double* g, const double* Wc, const double* Wa, const double* Wb, const double* t, const double* u,
               const double* R1, const double* R2);
void dm_cdd11h(double* H, const double* Wc, const double* Wa, const double* Wb, const double* t, const double* u,
               const double* R1, const double* R2);

}  // namespace qv
