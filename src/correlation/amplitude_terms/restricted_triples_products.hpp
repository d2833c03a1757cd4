// The closed-shell triples sigma terms of CISDT on matrix products: the same
// sums as the generated loops of rci_H3T3, rci_H3T2 and rci_H2T3 (which carry
// the equations), each term one product over the composite indices it sums,
// for integral blocks of any symmetry.
#pragma once

namespace qv {

// G3 += the Fock, ladder and ring terms of T3 up to a part that
// rci_G3_antisymmetric removes: for T3 antisymmetric under a <-> b and under
// i <-> j, the antisymmetric part of G3 is that of rci_H3T3's (null Foo or
// Fvv skips its terms).
void rci_H3T3_mm(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
                 const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);
// G3 += the Fvo, Rvooo and Rvvvo terms of T2 into triples up to a part that
// rci_G3_antisymmetric removes: the antisymmetric part is rci_H3T2's, for any T2.
void rci_H3T2_mm(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv);
// G2 += the Fvo, Rvooo and Rvvvo terms of T3 into doubles up to a part that
// rci_G2_symmetric removes: for T3 antisymmetric under a <-> b and under
// i <-> j, the symmetric part is rci_H2T3's.
void rci_H2T3_mm(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                 int Nv);

// The parts of G3 antisymmetric under a <-> b and under i <-> j (G2 symmetric
// under (a,i) <-> (b,j)), formed so that the images agree to the bit: the
// sigma terms keep these symmetries only to rounding, and the state
// iteration must not see a component outside them grow.
void rci_G3_antisymmetric(double* G3, int No, int Nv);
void rci_G2_symmetric(double* G2, int No, int Nv);

}  // namespace qv
