// The level-1 and level-2 blocks of the ionised-state Hamiltonian: the hole
// vector X1(i) and the 2h1p vector X2(a;i,j) (a + Nv (i + No j)), in spin
// orbitals (X2 antisymmetric in its holes, stored whole) and over closed-shell
// spatial orbitals (j the ionised orbital, no sign relation). HImTn adds the
// block between levels m and n applied to the level-n vector into the
// level-m accumulator; HI11 writes the packed hole block -Foo.
#pragma once

namespace qv {

void sci_HI11(double* P, const double* Foo, int No);
void rci_HI11(double* P, const double* Foo, int No);
void sci_HI1T1(double* R1, const double* X1, const double* Foo, int No);
void rci_HI1T1(double* R1, const double* X1, const double* Foo, int No);
void sci_HI1T2(double* R1, const double* X2, const double* Fvo, const double* Rvooo, int No, int Nv);
void rci_HI1T2(double* R1, const double* X2, const double* Fvo, const double* Rvooo, int No, int Nv);
// The spin-orbital level-2 kernels read R2 at its canonical positions (i <= j)
// and write both images, zero on i = j.
void sci_HI2T1(double* R2, const double* X1, const double* Fvo, const double* Rvooo, int No, int Nv);
void rci_HI2T1(double* R2, const double* X1, const double* Fvo, const double* Rvooo, int No, int Nv);
void sci_HI2T2(double* R2, const double* X2, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, int No, int Nv);
void rci_HI2T2(double* R2, const double* X2, const double* Foo, const double* Fvv, const double* Roooo,
               const double* Rvovo, const double* Rvvoo, int No, int Nv);

}  // namespace qv

namespace qv {

// Unrestricted: X1a, X1b; X2aa(a;i,j), X2bb the same-spin 2h1p blocks
// (antisymmetric by their algebra, every element written); X2ab(a;i,j): a, i
// alpha, j beta; X2ba(b;i,j): b, i beta, j alpha. The alpha-hole states are
// X1a, X2aa, X2ba, the beta-hole ones X1b, X2bb, X2ab. Two-electron blocks
// carry the spins of positions 1 and 3, then 2 and 4 (Rvoooab(a,i,j,k): a, j
// alpha; i, k beta).
void uci_HI11(double* P, const double* Fooa, const double* Foob, int Noa, int Nob);
void uci_HI1T1(double* R1a, double* R1b, const double* X1a, const double* X1b, const double* Fooa, const double* Foob,
               int Noa, int Nob);
void uci_HI1T2(double* R1a, double* R1b, const double* X2aa, const double* X2bb, const double* X2ab,
               const double* X2ba, const double* Fvoa, const double* Fvob, const double* Rvoooaa,
               const double* Rvooobb, const double* Rvoooab, const double* Rvoooba, int Noa, int Nob, int Nva, int Nvb);
void uci_HI2T1(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* X1a, const double* X1b,
               const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
               const double* Rvoooab, const double* Rvoooba, int Noa, int Nob, int Nva, int Nvb);
void uci_HI2T2(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* X2aa, const double* X2bb,
               const double* X2ab, const double* X2ba, const double* Fooa, const double* Foob, const double* Fvva,
               const double* Fvvb, const double* Rooooaa, const double* Roooobb, const double* Rooooab,
               const double* Rvovoaa, const double* Rvovobb, const double* Rvovoab, const double* Rvovoba,
               const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
