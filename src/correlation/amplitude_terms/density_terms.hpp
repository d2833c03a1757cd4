// Density contributions bilinear in two excitation vectors X and Y (singles
// or doubles): one- and two-particle blocks laid out like the Fock and
// integral blocks of the same letters. Every kernel adds over the full
// blocks and clears nothing; the blocks named optional may be null (their
// terms skipped).
#pragma once

namespace qv {

// Singles with singles; Pvovo optional.
void sci_D1T1(const double* X1, const double* Y1, double* Doo, double* Dvv, double* Pvovo, int No, int Nv);
void uci_D11(const double* X1a, const double* X1b, const double* Y1a, const double* Y1b, double* Dooa, double* Doob,
             double* Dvva, double* Dvvb, double* Pvovoaa, double* Pvovobb, double* Pvvooab, int Noa, int Nob, int Nva,
             int Nvb);
// Pvovo and Pvvoo: both four-index terms only where Pvvoo is given.
void rci_D11(const double* X1, const double* Y1, double* Doo, double* Dvv, double* Pvovo, double* Pvvoo, int No,
             int Nv);

// Singles X1 with doubles Y2 (one cross term; the other needs a second call).
void sci_D1T2(const double* X1, const double* Y2, double* Dvo, double* Pvooo, double* Pvvvo, int No, int Nv);
void uci_D12(const double* X1a, const double* X1b, const double* Y2aa, const double* Y2bb, const double* Y2ab,
             double* Dvoa, double* Dvob, double* Pvoooaa, double* Pvooobb, double* Pvoooab, double* Pvoooba,
             double* Pvvvoaa, double* Pvvvobb, double* Pvvvoab, double* Pvvvoba, int Noa, int Nob, int Nva, int Nvb);
// Dvo optional.
void rci_D12(const double* X1, const double* Y2, double* Dvo, double* Pvooo, double* Pvvvo, int No, int Nv);

// Doubles with doubles; Poooo, Pvovo, Pvvvv optional (sci), every block
// optional (rci).
void sci_D2T2(const double* X2, const double* Y2, double* Doo, double* Dvv, double* Poooo, double* Pvovo,
              double* Pvvvv, int No, int Nv);
void uci_D22(const double* X2aa, const double* X2bb, const double* X2ab, const double* Y2aa, const double* Y2bb,
             const double* Y2ab, double* Dooa, double* Doob, double* Dvva, double* Dvvb, double* Pooooaa,
             double* Poooobb, double* Pooooab, double* Pvovoaa, double* Pvovobb, double* Pvovoab, double* Pvovoba,
             double* Pvvooab, double* Pvvvvaa, double* Pvvvvbb, double* Pvvvvab, int Noa, int Nob, int Nva, int Nvb);
void rci_D22(const double* X2, const double* Y2, double* Doo, double* Dvv, double* Poooo, double* Pvovo,
             double* Pvvoo, double* Pvvvv, int No, int Nv);

// Reference terms: Dvo(a,i) += 2 x T1(a,i); Pvvoo(a,b,i,j) += x T2t(a,b,i,j).
void rci_D10(const double* T1, double* Dvo, double x, int No, int Nv);
void rci_D20(const double* T2, double* Pvvoo, double x, int No, int Nv);
// The one-particle blocks of rci_D22 scaled by x; Doo and Dvv optional.
void rci_d22(const double* X2, const double* Y2, double* Doo, double* Dvv, double x, int No, int Nv);

}  // namespace qv
