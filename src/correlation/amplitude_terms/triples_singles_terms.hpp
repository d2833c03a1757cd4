// Couplings of singles and triples through the vvoo integrals, both
// directions. The spin-orbital triples output is written on all 36 signed copies.
#pragma once

namespace qv {

void sci_H3T1(double* G3, const double* T1, const double* Rvvoo, int No, int Nv);
void uci_H3T1(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T1a, const double* T1b,
              const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);
void rci_H3T1(double* G3, const double* T1, const double* Rvvoo, int No, int Nv);
void sci_H1T3(double* G1, const double* T3, const double* Rvvoo, int No, int Nv);
void uci_H1T3(double* G1a, double* G1b, const double* T3aaa, const double* T3bbb, const double* T3aab,
              const double* T3abb, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa,
              int Nob, int Nva, int Nvb);
void rci_H1T3(double* G1, const double* T3, const double* Rvvoo, int No, int Nv);

}  // namespace qv
