// The two-electron array of the AM model over its basis (am_basis.hpp):
// pair-packed, element packed_index(packed_index(p, q), packed_index(r, s))
// holding (pq|rs) (hartree). vmax 0: the plain basis; 1 .. 4: the doubled
// basis with integrals of more than vmax virtual functions stored as 0.
#pragma once

#include "models/am/integrals/am_reference.hpp"

namespace qv {

// Writes every element of V.
void am_Vnnnn_1p(double* V, const double* coords, const AmEl* atoms, int N, int vmax);
// gradient[3 a + x] += sum over ordered (p,q,r,s) of G(pq|rs) d(pq|rs)/dR_a,x.
void am_VxDnnnn_1p(const double* G, double* gradient, const double* coords, const AmEl* atoms, int N, int vmax);
// The three-index form: stops the run (returns when N <= 0).
void am_Vnn1nn_1p(double* out, const double* coords, const AmEl* atoms, int N);
void am_VxDnn1nn_1p(const double* G, double* gradient, const double* coords, const AmEl* atoms, int N);

}  // namespace qv
