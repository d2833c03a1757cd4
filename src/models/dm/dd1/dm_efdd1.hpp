// The one-centre energy terms Eha and Eda of the solved dd1 state (over the
// density blocks D and over W = C + D D - 2 D), with the gradient over the
// pair variables and over the nuclear coordinates, the angles following the
// per-atom solve. Layouts in dm_dd1_vectors.hpp; wh the Eha weight of each
// four-orbital atom, wd (c, b) the Eda coefficient and shift of each atom.
#pragma once
#include <cstdint>

namespace qv {

// E = (Eha, Eda) (written); dEdd += their gradient over d, dEdF (may be
// null) += that over the targets through the block function.
void dm_efdd1(double* E, double* dEdd, double* dEdF, const double* d, const double* ang, const double* P,
              const double* F, const double* axes, const double* xyz, const double* atomw, const double* wh,
              const double* wd, const int32_t* codes, int n);
// g (3n) += the coordinate gradient of Eha + Eda at fixed d.
void dm_efdd1g(double* g, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes, int n);

// Y (m pair vectors) += the derivatives of dEdd along the m directions V of
// d and FV of the targets (FV may be null: held), yFV (m vectors of n, may
// be null) += those of dEdF; the angles follow the per-atom solve.
void dm_efxdd1(double* Y, double* yFV, const double* V, const double* FV, const double* d, const double* ang,
               const double* P, const double* F, const double* axes, const double* xyz, const double* atomw,
               const double* wh, const double* wd, const int32_t* codes, int n, int m);

// Yx (3n pair vectors) += the coordinate derivatives of dEdd at fixed d and
// yFx (3n vectors of n, may be null) += those of dEdF.
void dm_efdd1x(double* Yx, double* yFx, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const double* wh, const double* wd,
               const int32_t* codes, int n);

// H (packed 3n x 3n) += the coordinate Hessian of Eha + Eda at fixed d.
void dm_efdd1h(double* H, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n);

// The second-order forms of Eha + Eda + <GX, D> (GX a fixed block gradient
// in the trace convention, may be null) in one call: along the m directions
// V of d and FV of the targets (Y, yFV as dm_efxdd1), or with V null over
// the coordinates (Y, yFV as dm_efdd1x; with H given H += the coordinate
// Hessian instead). The one-centre multipoles use it with zero weights.
void dm_efgdd1(double* Y, double* yFV, double* H, const double* V, const double* FV, int m, const double* GX,
               const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n);

}  // namespace qv
