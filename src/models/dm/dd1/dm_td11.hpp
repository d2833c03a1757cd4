// The dd1 pair kernel of a pair of two four-orbital atoms j < i: the axial
// value t(x), x = bs ws - lj qj - li qi (dm_ftb0 with ws, lj + li, k0; qA the
// block of atom A on its hybrid towards the partner) and the perpendicular
// 2x2 block R(M) (dm_ftb1m with bp, wp, lj + li, k1, k2) of M = (a^T S a,
// a^T S b, b^T S b), S = lj Yj_pp + li Yi_pp, e = (Rj - Ri)/r, b = a x e;
// with its forward (tx), adjoint (ty), adjoint-derivative (tyx), bond-value
// (b, p, pb, txp, tyb) and coordinate (x, g, h, px, tyx) forms. Coordinate
// forms differentiate with respect to Rj (those with respect to Ri are the
// negatives) with the axis re-projected perpendicular to the moved bond.
// Adjoint weights w (4) on (axial, aa, ab, bb); block gradients sum over all
// sixteen elements. Null angle gradients are not written; a null dphij makes
// both angle changes zero.
#pragma once

namespace qv {

void dm_td11(double* d, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
             const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
             double k0, double k1, double k2);
void dm_txd11(double* dd, const double* dYj, const double* dYi, const double* dphij, const double* dphii,
              const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
              const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
              double k2);
void dm_tyd11(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* Yj,
              const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj, const double* Ri,
              double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1, double k2);
void dm_tyxd11(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* dYj,
               const double* dYi, const double* dphij, const double* dphii, const double* Yj, const double* Yi,
               const double* aj, const double* ai, const double* a, const double* Rj, const double* Ri, double bs,
               double bp, double ws, double wp, double lj, double li, double k0, double k1, double k2);
void dm_td11b(double* db, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
              const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
              double k0, double k1, double k2);
void dm_td11p(double* gb, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2);
void dm_td11pb(double* hb, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2);
void dm_txd11p(double* dgb, const double* w, const double* dYj, const double* dYi, const double* dphij,
               const double* dphii, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2);
void dm_tyd11b(double* gYj, double* gYi, double* gphij, double* gphii, const double* w, const double* Yj,
               const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
               const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
               double k2);
void dm_td11x(double* dR, const double* Yj, const double* Yi, const double* aj, const double* ai, const double* a,
              const double* Rj, const double* Ri, double bs, double bp, double ws, double wp, double lj, double li,
              double k0, double k1, double k2);
void dm_tyd11x(double* gYjR, double* gYiR, double* gphijR, double* gphiiR, const double* w, const double* Yj,
               const double* Yi, const double* aj, const double* ai, const double* a, const double* Rj,
               const double* Ri, double bs, double bp, double ws, double wp, double lj, double li, double k0, double k1,
               double k2);
void dm_td11g(double* gR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2);
void dm_td11h(double* hR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
              const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
              double lj, double li, double k0, double k1, double k2);
void dm_td11px(double* gbR, const double* w, const double* Yj, const double* Yi, const double* aj, const double* ai,
               const double* a, const double* Rj, const double* Ri, double bs, double bp, double ws, double wp,
               double lj, double li, double k0, double k1, double k2);

}  // namespace qv
