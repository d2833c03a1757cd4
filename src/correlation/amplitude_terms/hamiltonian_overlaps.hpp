// Hamiltonian terms bilinear in a singles-doubles vector and T1 T2, through
// the level-keeping blocks: Y1 += <S| X2^+ H T1 T2 |0>, Y2 += <D| X1^+ H T1 T2 |0>.
#pragma once

namespace qv {

// Null Foo or Fvv drops the terms of that block; no scale factor.
void sci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvvv,
                int No, int Nv);

// Restricted closed shell: the alpha singles and alpha-beta doubles of sci_H12T12 on the spin-orbital images.
void rci_H12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                const double* Foo, const double* Fvv, const double* Roooo, const double* Rvovo, const double* Rvvoo,
                const double* Rvvvv, int No, int Nv);

// Unrestricted: the aa, bb, ab blocks of sci_H12T12 on the spin-orbital arrays the blocks stand for.
void uci_H12T12(double* Y1a, double* Y1b, double* Y2aa, double* Y2bb, double* Y2ab, const double* X1a,
                const double* X1b, const double* X2aa, const double* X2bb, const double* X2ab, const double* T1a,
                const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab, const double* Fooa,
                const double* Foob, const double* Fvva, const double* Fvvb, const double* Rooooaa,
                const double* Roooobb, const double* Rooooab, const double* Rvovoaa, const double* Rvovobb,
                const double* Rvovoab, const double* Rvovoba, const double* Rvvooab, const double* Rvvvvaa,
                const double* Rvvvvbb, const double* Rvvvvab, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
