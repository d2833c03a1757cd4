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

}  // namespace qv
