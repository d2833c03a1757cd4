// Overlap-type products of a singles-doubles vector X with T1 T2 (no
// Hamiltonian): Y1 += <S| X2^+ T1 T2 |0>, Y2 += <D| X1^+ T1 T2 |0>. A null
// Y1 (Y1a) or Y2 (Y2aa) skips that half.
#pragma once

namespace qv {

void sci_S12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                int No, int Nv);
void rci_S12T12(double* Y1, double* Y2, const double* X1, const double* X2, const double* T1, const double* T2,
                int No, int Nv);
void uci_S12T12(double* Y1a, double* Y1b, double* Y2aa, double* Y2bb, double* Y2ab, const double* X1a,
                const double* X1b, const double* X2aa, const double* X2bb, const double* X2ab, const double* T1a,
                const double* T1b, const double* T2aa, const double* T2bb, const double* T2ab, int Noa, int Nob,
                int Nva, int Nvb);

}  // namespace qv
