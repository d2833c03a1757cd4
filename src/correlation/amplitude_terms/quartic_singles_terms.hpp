// The quartic singles term into doubles: R2 += x times the doubles
// projection of the de-excitation block V2 acting on three singles X1 and
// one singles Y1 (X1 = Y1 = T1, V2 = Rvvoo, x = 1/24: H T1^4 / 4!,
// disconnected products included).
#pragma once

namespace qv {

void sci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv);
void rci_H2T1111(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv);
void uci_H2T1111(double* R2aa, double* R2bb, double* R2ab, const double* X1a, const double* X1b, const double* Y1a,
                 double x, const double* Y1b, const double* V2aa, const double* V2bb, const double* V2ab, int Noa,
                 int Nob, int Nva, int Nvb);

}  // namespace qv
