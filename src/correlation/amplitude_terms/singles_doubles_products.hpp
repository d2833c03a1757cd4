// Terms of the doubles equations bilinear in a singles and a doubles
// vector: R2 += x times the Fvo, Rvooo and Rvvvo terms of X1 X2.
#pragma once

namespace qv {

void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
