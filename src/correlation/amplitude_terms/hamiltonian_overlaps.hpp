// Hamiltonian terms bilinear in a singles-doubles vector and T1 T2, through
// the level-keeping blocks: Y1 += <S| X2^+ H T1 T2 |0>, Y2 += <D| X1^+ H T1 T2 |0>.
#pragma once

namespace qv {

// Null Foo or Fvv drops the terms of that block; no scale factor.
void sci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvvv,
                int No, int Nv);

// Restricted closed shell: the alpha singles and alpha-beta doubles of sci_H12T12 on the spin-orbital images.
void rci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvoo,
                const double* Rvvvv, int No, int Nv);

}  // namespace qv
