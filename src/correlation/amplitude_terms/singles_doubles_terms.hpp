// Singles into doubles (H2T1) and doubles into singles (H1T2). The
// spin-orbital doubles output is written on every signed copy.
#pragma once

namespace qv {

void sci_H2T1(double* G2, const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void rci_H2T1(double* G2, const double* T1, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void rci_H2T1c(double* G2, const double* T1, const double* Rvooo, const double* Rvvvo, int No, int Nv);
void uci_H2T1(double* G2aa, double* G2bb, double* G2ab, const double* T1a, const double* T1b, const double* Fvoa,
              const double* Fvob, const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab,
              const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab,
              const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);

void sci_H1T2(double* G1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void rci_H1T2(double* G1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void rci_H1T2c(double* G1, const double* T2, const double* Rvooo, const double* Rvvvo, int No, int Nv);
void uci_H1T2(double* G1a, double* G1b, const double* T2aa, const double* T2bb, const double* T2ab,
              const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
