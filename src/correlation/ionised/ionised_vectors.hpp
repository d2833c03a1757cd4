// Updates, closed-shell scalar products and densities of the ionised-state
// vectors (layouts of ionised_blocks.hpp). The updates add the residual over
// the hole-minus-particle diagonal plus shift: X1(i) += R1(i) / (Foo(i,i) +
// shift), X2(a;i,j) += R2(a;i,j) / (Foo(i,i) + Foo(j,j) - Fvv(a,a) + shift).
#pragma once

namespace qv {

void sci_TI1(double* X1, const double* R1, const double* Foo, int No, double shift);
void rci_TI1(double* X1, const double* R1, const double* Foo, int No, double shift);
// Canonical elements i <= j, both images written, zero on i = j.
void sci_TI2(double* X2, const double* R2, const double* Foo, const double* Fvv, int No, int Nv, double shift);
void rci_TI2(double* X2, const double* R2, const double* Foo, const double* Fvv, int No, int Nv, double shift);
// *s = sum X Y over n; *s = sum (2 X(a;i,j) - X(a;j,i)) Y(a;i,j).
void rci_SI1(const double* X, const double* Y, double* s, int n);
void rci_SI2(const double* X, const double* Y, double* s, int No, int Nv);
// Closed-shell density terms of the ionised vectors, added into the blocks:
// hole-hole into Doo, hole-2h1p into Dvo and Pvooo, 2h1p-2h1p into Doo, Dvv,
// Poooo, Pvovo and Pvvoo.
void rci_DI11(const double* X1, const double* Y1, double* Doo, int No);
void rci_DI12(const double* X1, const double* X2, double* Dvo, double* Pvooo, int No, int Nv);
void rci_DI22(const double* X, const double* Y, double* Doo, double* Dvv, double* Poooo, double* Pvovo, double* Pvvoo,
              int No, int Nv);

}  // namespace qv

namespace qv {

// Unrestricted: every element of every block (the blocks of ionised_blocks.hpp).
void uci_TI1(double* X1a, double* X1b, const double* R1a, const double* R1b, const double* Fooa, const double* Foob,
             double shift, int Noa, int Nob);
void uci_TI2(double* X2aa, double* X2bb, double* X2ab, double* X2ba, const double* R2aa, const double* R2bb,
             double shift, const double* R2ab, const double* R2ba, const double* Fooa, const double* Foob,
             const double* Fvva, const double* Fvvb, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
