// Products of the CCSD amplitudes T1(a,i), T2(a,b,i,j) with ionised-state
// vectors (hole X1(i), 2h1p X2(a;i,j), layouts of ionised_blocks.hpp and
// ionised_triples.hpp): the components of T X |0> one or two levels up,
// R += x times. Level 4 is X4(a,b,c;i,j,k,l) (a + Nv (b + Nv (c + Nv (i +
// No (j + No (k + No l)))))), antisymmetric and stored whole.
#pragma once

namespace qv {

// R2(a;i,j) += x (X1(j) T1(a,i) - X1(i) T1(a,j)), every element.
void sci_T1TI1(double* R2, const double* T1, const double* X1, int No, int Nv, double x);
// The four unrestricted 2h1p blocks of the same product (X2ab: a, i alpha, j beta; X2ba: b, i beta, j alpha).
void uci_T1TI1(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* T1a, const double* T1b,
               double x, const double* X1a, const double* X1b, int Noa, int Nob, int Nva, int Nvb);
// The 3h2p components of T1 X2 and of T2 X1 (canonical elements, twelve images).
void sci_T1TI2(double* R3, const double* T1, const double* X2, int No, int Nv, double x);
void sci_TI1T2(double* R3, const double* X1, const double* T2, int No, int Nv, double x);
// The 4h3p components of T2 X2 (any antisymmetric doubles array for T2),
// read at canonical pairs only; 144 images.
void sci_T2TI2(double* R4, const double* T2, const double* X2, int No, int Nv, double x);

}  // namespace qv
