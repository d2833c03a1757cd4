// Spin-orbital terms with products of two or three singles vectors.
#pragma once

namespace qv {

void sci_H0T11(double* E, const double* X1, const double* Y1, const double* Rvvoo, double factor, int No,
               int Nv);  // E += factor Rvvoo(a,b,i,j) X1(a,i) Y1(b,j)
void sci_H1T11(double* G1, const double* X1, const double* Y1, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double factor, int No, int Nv);  // quadratic singles residual term
void sci_H1T111(double* G1, const double* X1, const double* Y1, const double* U1, const double* Rvvoo, double factor,
                int No, int Nv);  // cubic singles residual term

}  // namespace qv
