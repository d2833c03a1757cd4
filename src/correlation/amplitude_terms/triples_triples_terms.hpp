// Triples into triples (H3T3: Fock, particle and hole ladders, rings) and
// quadruples into doubles (H2T4). The spin-orbital outputs are written on
// every signed copy of each canonical element; the others are added element
// by element. Optional Fock blocks may be null (their terms skipped).
#pragma once

namespace qv {

void sci_H3T3(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvvv, int No, int Nv);
// The Fock part of sci_H3T3 alone; both blocks required.
void sci_h33T(double* G3, const double* T3, const double* Foo, const double* Fvv, int No, int Nv);
void uci_H3T3(double* G3aaa, double* G3bbb, double* G3aab, double* G3abb, const double* T3aaa, const double* T3bbb,
              const double* T3aab, const double* T3abb, const double* Fooa, const double* Foob, const double* Fvva,
              const double* Fvvb, const double* Rooooaa, const double* Roooobb, const double* Rooooab,
              const double* Rvovoaa, const double* Rvovobb, const double* Rvovoab, const double* Rvovoba,
              const double* Rvvooab, const double* Rvvvvaa, const double* Rvvvvbb, const double* Rvvvvab, int Noa,
              int Nob, int Nva, int Nvb);
void rci_H3T3(double* G3, const double* T3, const double* Foo, const double* Fvv, const double* Roooo,
              const double* Rvovo, const double* Rvvoo, const double* Rvvvv, int No, int Nv);
// G2 += 1/4 T4(a,b,c,d,i,j,k,l) Rvvoo(c,d,k,l), spin orbitals.
void sci_H2T4(double* G2, const double* T4, const double* Rvvoo, int No, int Nv);

}  // namespace qv
