// Overlap and kinetic-energy blocks of one atom pair, their centre
// derivatives, the first and second moments and the first-order
// magnetic-field (London orbital) derivatives.
//
// Primitive-pair kernels (aa) take one-dimensional table stacks of the pair
// (overlap_tables.hpp: element i + 23 j + 529 k, i the power on the first
// centre A, j on B, k the A-derivative order; the z table carries the seed
// (pi/p)^(3/2) exp(-ab R^2/p)) and write (2la+1)(2lb+1) doubles per
// component, the first function's component fastest. Atom-pair kernels (bb)
// loop over the primitive pairs of two atomic blocks (second atom outer),
// skip those with ab R^2/p > -ln thr (50 for thr <= 0), and write nA x nB
// doubles per component (the first atom's functions fastest), cleared first.
// Units: bohr; the kinetic operator is -1/2 nabla^2. Shells l <= 9.
//
// Components:
//   x forms: d/dAx, d/dAy, d/dAz; xy forms: xx, xy, yy, xz, yz, zz (A only;
//     d/dB = -d/dA)
//   r (4): S, x_A, y_A, z_A with x_A = x - Ax; rr (10): S, x_A, y_A, z_A,
//     x_A^2, y_A^2, z_A^2, x_A y_A, x_A z_A, y_A z_A
//   xr (16): 4 d + m, d = none, d/dAx, d/dAy, d/dAz (the moment origin moving
//     with A), m = S, x_A, y_A, z_A
//   Taarij (4): T, K_x, K_y, K_z with K_c = 1/2 <grad a, (r - A)_c grad b>;
//     Taaxrij (16) as xr, the moment origin moving with A
//   h (3): S: 1/2 (B - A) x <a|r|b>; T: 1/2 <a|(r - C) x grad|b> +
//     1/2 (B - A) x G, C = (A + B)/2, G_c = 1/2 <grad a, r_c grad b>
#pragma once

#include "integrals/shell_pairs/monomial_tables.hpp"

namespace qv {

struct AtomicBasisBlock;

void Saaij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Taaij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
           const double* Tz, MonomialDegrees Lx, int la, int lb);
void Saaxij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Saaxyij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Taaxij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, MonomialDegrees Lx, int la, int lb);
void Taaxyij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
             const double* Tz, MonomialDegrees Lx, int la, int lb);
void Saarij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Saarrij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Saaxrij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb);
void Saahij(double* out, const double* X, const double* Y, const double* Z, MonomialDegrees Lx, int la, int lb,
            double Ax, double Ay, double Az, double Bx, double By, double Bz);
// M: the moment-kinetic tables 1/2 <(x - Ax) d/dx a, d/dx b> (txint offset 1).
void Taarij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, const double* Mx, const double* My, const double* Mz, MonomialDegrees Lx, int la,
            int lb);
void Taaxrij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
             const double* Tz, const double* Mx, const double* My, const double* Mz, MonomialDegrees Lx, int la,
             int lb);
void Taahij(double* out, const double* Sx, const double* Sy, const double* Sz, const double* Tx, const double* Ty,
            const double* Tz, MonomialDegrees Lx, int la, int lb, double Ax, double Ay, double Az, double Bx,
            double By, double Bz);

void Sbbij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
           double thr);
void Tbbij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
           double thr);
void Sbbxij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr);
void Sbbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
             double thr);
void Tbbxij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
            double thr);
void Tbbxyij(const double* RA, const double* RB, const AtomicBasisBlock* A, const AtomicBasisBlock* B, double* out,
             double thr);
void Sbbrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr);
void Sbbrrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
             double thr);
void Sbbxrij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
             double thr);
void Sbbhij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr);
void Tbbhij(double* out, const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
            double thr);

}  // namespace qv
