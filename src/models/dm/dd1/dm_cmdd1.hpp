// The one-centre part of the atomic multipoles of the dd1 state: the dipole
// and quadrupole of each four-orbital atom's density block, scaled by the
// element's multipole factors, with the adjoint over the pair variables and
// the targets and the coordinate gradient of a potential-weighted
// contraction; the angles follow the per-atom solve. Multipole vectors hold
// (L+1)^2 - 1 values per atom (orders 1 as z, x, y; 2 as m = 0, 1c, 1s, 2c,
// 2s), orders from the element entries; block gradients in the trace
// convention.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// dip (3) and quad (5) of a packed block B (written).
void dm_qmd11(double* dip, double* quad, const double* B);
// G (10, written) = the trace-convention gradient of dp . dip + qp . quad.
void dm_umd11(double* G, const double* dp, const double* qp);
// Q += the scaled one-centre moments of the block vector D.
void dm_qma(double* Q, const double* D, const int32_t* codes, const int32_t* orders, const int32_t* elem,
            const DmData* b, int n);
// G (block vector) += the transpose of dm_qma for the potentials Vq.
void dm_uma(const double* Vq, double* G, const int32_t* codes, const int32_t* orders, const int32_t* elem,
            const DmData* b, int n);

// Q (dm_nm values, cleared first) = the one-centre moments of the state d.
void dm_cmdd1(double* Q, const double* d, const double* ang, const double* F, const double* axes, const double* xyz,
              const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// dEdd += and dEdF (may be null) += the gradients of Vq . Q.
void dm_cmydd1(double* dEdd, double* dEdF, const double* Vq, const double* d, const double* ang, const double* P,
               const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// g (3n) += the coordinate gradient of Vq . Q at fixed d.
void dm_cmdd1g(double* g, const double* Vq, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders,
               const int32_t* elem, const DmData* b, int n);

// QX (m multipole vectors, adds) += the changes of Q along the m directions
// V of d and FV of the targets (FV may be null: held).
void dm_cmxdd1(double* QX, const double* V, const double* FV, const double* d, const double* ang, const double* P,
               const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n, int m);
// QX (3n multipole vectors, cleared first) = the coordinate derivatives of Q
// at fixed d.
void dm_cmdd1x(double* QX, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders, const int32_t* elem,
               const DmData* b, int n);
// Y (m pair vectors) +=, yFV (m vectors of n, may be null) += the changes of
// the dm_cmydd1 gradients along (V, FV) at fixed Vq.
void dm_cmyxdd1(double* Y, double* yFV, const double* V, const double* FV, const double* Vq, const double* d,
                const double* ang, const double* P, const double* F, const double* axes, const double* xyz,
                const double* atomw, const int32_t* codes, const int32_t* orders, const int32_t* elem, const DmData* b,
                int n, int m);
// Yx (3n pair vectors) +=, yFx (3n vectors of n, may be null) += the
// coordinate derivatives of the dm_cmydd1 gradients at fixed d and Vq.
void dm_cmydd1x(double* Yx, double* yFx, const double* Vq, const double* d, const double* ang, const double* P,
                const double* F, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// H (packed 3n x 3n) += the coordinate Hessian of Vq . Q at fixed d.
void dm_cmdd1h(double* H, const double* Vq, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const int32_t* codes, const int32_t* orders,
               const int32_t* elem, const DmData* b, int n);

// Checks, print only, central differences of step 2^-16 of Vq . Q.
// dm_cmydd1_test: dEdF per target F_i with the angles held, "yc(%2d) = ...",
// and dEdd per pair variable with the atomic stage re-solved from copies
// (targets Fa), "yt(%2d) = ...". dm_cmdd1g_test: the coordinate gradient,
// "g(%2d) = ...", and the rows of dm_cmdd1x ("qx: max=" and the rows), the
// axes re-projected and the stage re-solved at every move.
void dm_cmydd1_test(const double* Vq, const double* d, const double* ang, const double* P, const double* F,
                    const double* Fa, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                    const int32_t* orders, const int32_t* elem, const DmData* b, int n);
void dm_cmdd1g_test(const double* Vq, const double* d, const double* ang, const double* P, const double* F,
                    const double* Fa, const double* axes, const double* xyz, const double* atomw, const int32_t* codes,
                    const int32_t* orders, const int32_t* elem, const DmData* b, int n);

}  // namespace qv
