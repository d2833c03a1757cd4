// Singles projection of H T1 T2: Y1 += x <S| H T1 T2 |0> through Rvvoo,
// the disconnected T1 E2 included.
#pragma once

namespace qv {

void sci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv);
void rci_H1T12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv);
void uci_H1T12(double* Y1a, double* Y1b, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Rvvooaa, const double* Rvvoobb,
               const double* Rvvooab, double x, int Noa, int Nob, int Nva, int Nvb);

// The transposes with a singles de-excitation Z1: Y1 += x dW/dT1, Y2 += x dW/dT2, W = sum Z1 <S| H T1 T2 |0>.
void sci_H12T1(double* Y1, double* Y2, const double* T1, const double* T2, const double* Z1, const double* Rvvoo,
               double x, int No, int Nv);
void rci_H12T1(double* Y1, double* Y2, const double* T1, const double* T2, const double* Z1, const double* Rvvoo,
               double x, int No, int Nv);

}  // namespace qv
