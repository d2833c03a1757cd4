// Doubles into triples (H3T2) and triples into doubles (H2T3) through Fvo,
// Rvooo and Rvvvo. The spin-orbital outputs are written on every signed
// copy of each canonical element; the others are added element by element.
#pragma once

namespace qv {

void sci_H3T2(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void uci_H3T2(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T2aa, const double* T2bb,
              const double* T2ab, const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);
void rci_H3T2(double* G3, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);

void sci_H2T3(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);
void uci_H2T3(double* G2aa, double* G2bb, double* G2ab, const double* T3aaa, const double* T3bbb, const double* T3aab,
              const double* T3abb, const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
              const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
              const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);
void rci_H2T3(double* G2, const double* T3, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
              int Nv);

}  // namespace qv
