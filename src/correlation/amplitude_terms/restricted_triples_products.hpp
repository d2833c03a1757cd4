// The closed-shell triples sigma terms of CISDT on matrix products: the same
// sums as the generated loops of rci_H3T3 (which carry the equations), each
// term one product over the composite indices it sums, for any T3 and any
// integral blocks (no symmetry of either assumed).
#pragma once

namespace qv {

// G3 += the Fock, ladder and ring terms of T3, as rci_H3T3 (null Foo or Fvv
// skips its terms).
void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);

}  // namespace qv
