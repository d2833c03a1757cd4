// Terms bilinear in a singles-doubles vector (X1, X2) and a second doubles
// vector Y2, through Fvo, Rvooo and Rvvvo: R1 += x <Y2| H X2 a+_a a_i |0>,
// R2 += x <Y2| H X1 a+_a a+_b a_j a_i |0> (disconnected products included).
#pragma once

namespace qv {

void sci_H12T2(double* R1, double* R2, const double* X1, const double* X2, const double* Y2, const double* Fvo,
               double x, const double* Rvooo, const double* Rvvvo, int No, int Nv);
void rci_H12T2(double* R1, double* R2, const double* X1, const double* X2, const double* Y2, const double* Fvo,
               double x, const double* Rvooo, const double* Rvvvo, int No, int Nv);
// rci_H12T2 with its ring, ladder and three-index contractions as matrix
// products over compound indices (the same sums in another order).
void rci_H12T2_mm(double* R1, double* R2, const double* X1, const double* X2, const double* Y2, const double* Fvo,
                  double x, const double* Rvooo, const double* Rvvvo, int No, int Nv);

}  // namespace qv
