// The quadratic doubles term K(X2, Y2; V2): R2 += x K, bilinear in the
// doubles X2 (contracted with V2 into intermediates) and Y2 (left open).
// With X2 = Y2 = T2 and V2 = Rvvoo it is the doubles projection of
// H T2^2 / 2, the unlinked E T2 included (E the pair energy of T2).
#pragma once

namespace qv {

void sci_H2T22(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv);
void rci_H2T22(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv);
// rci_H2T22 by matrix products; equal to it when X2 and Y2 have the pair
// symmetry Z(a,b,i,j) = Z(b,a,j,i).
void rci_H2T22_mm(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv);
void uci_H2T22(double* R2aa, double* R2bb, double* R2ab, const double* X2aa, const double* X2bb, const double* X2ab,
               double x, const double* Y2aa, const double* Y2bb, const double* Y2ab, const double* V2aa,
               const double* V2bb, const double* V2ab, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
