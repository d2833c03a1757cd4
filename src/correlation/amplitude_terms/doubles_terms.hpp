// Doubles into doubles: G2 += H T2 with Fock (optional, may be null),
// ladder and ring terms. The spin-orbital output is written on every signed copy.
#pragma once

namespace qv {

void sci_H2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv);
void rci_H2T2(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);
void uci_H2T2(double* G2aa, double* G2bb, double* G2ab, const double* T2aa, const double* T2bb, const double* T2ab,
              const double* Fooa, const double* Foob, const double* Fvva, const double* Fvvb, const double* Rooooaa,
              const double* Roooobb, const double* Rooooab, const double* Rvovoaa, const double* Rvovobb,
              const double* Rvovoab, const double* Rvovoba, const double* Rvvooab, const double* Rvvvvaa,
              const double* Rvvvvbb, const double* Rvvvvab, int Noa, int Nob, int Nva, int Nvb);
void uci_H2T2ab(double* G2ab, const double* T2ab, const double* Fooa, const double* Foob, const double* Fvva,
                const double* Fvvb, const double* Rooooab, const double* Rvovoaa, const double* Rvovobb,
                const double* Rvovoab, const double* Rvovoba, const double* Rvvvvab, int Noa, int Nob, int Nva,
                int Nvb);  // the alpha-beta block alone, without same-spin amplitudes

}  // namespace qv
