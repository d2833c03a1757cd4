// The multipole U term over the off-diagonal entries of a pattern with the
// atomic moments and potentials held as real solid harmonics: (L + 1)^2
// values per atom (degrees 0 .. L, within a degree m = 0, +1, -1, ...),
// L the atom's order. For every entry (i, g), g != i, the column atom g
// takes the potential of the row atom i's moments and i that of g's. A
// diagonal entry stops with one line naming the routine and the atom.
#pragma once

#include <cstdint>

namespace qv {

// Over the solid-harmonic interaction matrices qm_Uij_l.
void qm_UJn_l(double* const* V, const double* const* M, const double* X, const int32_t* vorder,
              const int32_t* morder, const int32_t* cols, const int32_t* rs, int n);
// Over the Cartesian matrices qm_Uij, the moments turned into Cartesian
// components degree by degree and the potentials back.
void qm_UJn_l0(double* const* V, const double* const* M, const double* X, const int32_t* vorder,
               const int32_t* morder, const int32_t* cols, const int32_t* rs, int n);

}  // namespace qv
