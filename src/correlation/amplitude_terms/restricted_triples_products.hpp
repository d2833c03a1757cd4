// The closed-shell triples terms rci_H3T3 and rci_H3T2 on matrix products.
#pragma once

namespace qv {

// G3 += the Fock, ladder and ring terms of T3 as rci_H3T3 (the same sums in
// another order; Foo and Fvv may be null, their terms skipped).
void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);
// G3 += the doubles seen through Fvo, Rvooo and Rvvvo, as rci_H3T2.
void rci_H3T2_mm(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv);

}  // namespace qv
