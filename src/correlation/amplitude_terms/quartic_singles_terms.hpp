// The quartic singles term into doubles: R2 += x times the doubles
// projection of the de-excitation block V2 acting on three singles X1 and
// one singles Y1 (X1 = Y1 = T1, V2 = Rvvoo, x = 1/24: H T1^4 / 4!,
// disconnected products included).
#pragma once

namespace qv {

void sci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv);
void rci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv);

}  // namespace qv
