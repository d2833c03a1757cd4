// Terms of the doubles equations bilinear in a singles and a doubles
// vector: R2 += x times the Fvo, Rvooo and Rvvvo terms of X1 X2, the
// doubles projection of H T1 T2 (disconnected terms included).
#pragma once

namespace qv {

void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
void sci_H2T12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
