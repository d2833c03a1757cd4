// Scalars of amplitude arrays: the restricted scalar products, which equal
// the spin-orbital products of the vectors the restricted storage stands for,
// the largest antisymmetry violation of a spin-orbital doubles array and the
// diagonal quotient sum. Scalars go through s or e (set to 0 first).
#pragma once

namespace qv {

void rci_S1(const double* X, const double* Y, double* s, int No, int Nv);  // 2 sum X Y
void rci_S2(const double* X, const double* Y, double* s, int No, int Nv);  // sum (2 X - X~) Y
void rci_S3(const double* X, const double* Y, double* s, int No, int Nv);  // sum X Y / 2 + Cx Cy / 18
double sci_asym2(const double* T2, int No, int Nv);  // max |T(a,b,i,j) + T(b,a,i,j)|, |T(a,b,i,j) + T(a,b,j,i)|
void rci_Avvoo(const double* X, const double* Foo, const double* Fvv, double* e, int No,
               int Nv);  // sum X(a,a,i,i) / (Foo(i,i) - Fvv(a,a))

}  // namespace qv
