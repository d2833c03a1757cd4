// Terms of the doubles equations bilinear in a singles and a doubles
// vector: R2 += x times the Fvo, Rvooo and Rvvvo terms of X1 X2, the
// doubles projection of H T1 T2 (disconnected terms included).
#pragma once

namespace qv {

void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
void sci_H2T12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
// The aa, bb and ab blocks of sci_H2T12 (unrestricted_singles_doubles_products).
void uci_H2T12(double* Y2aa, double* Y2bb, double* Y2ab, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Fvoa, const double* Fvob,
               const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab, const double* Rvoooba,
               const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab, const double* Rvvvoba, double x,
               int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
