// Terms of the hole residual dressed by the amplitudes, through Rvvoo: a
// doubles-shaped array A2(a,b,i,j) (a + Nv (b + Nv (i + No j))) with the
// hole vector X1, and the singles T1(a,i) with the 2h1p vector X2(a;i,j);
// spin orbitals and unrestricted blocks (layouts of ionised_blocks.hpp;
// A2ab, Rvvooab (a,B,i,J) at a + Nva (B + Nvb (i + Noa J))).
#pragma once

namespace qv {

// R1(i) += x (1/4 X1(i) sum A2 Rvvoo + 1/2 sum_abjl A2(a,b,i,j) Rvvoo(a,b,j,l) X1(l)):
// on antisymmetric arrays sci_HI1T3 of the 3h2p product of X1 and A2.
void sci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x);
// The same through the hole pairs Goo = A2 . Rvvoo (No^2 scratch, Nv^2 No^3
// work); equal to sci_HI1T21 when Rvvoo is antisymmetric in its holes.
void sci_HI1T21_n5(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x);
// R1(i) += x (1/2 sum_a T1(a,i) Vx(a) + sum_aj Vt(a,j) X2(a;j,i)), Vx = Rvvoo . X2,
// Vt = Rvvoo . T1: on antisymmetric arrays sci_HI1T3 of the 3h2p product of T1 and X2.
void sci_HI1T12(double* R1, const double* T1, const double* X2, const double* Rvvoo, int No, int Nv, double x);
// The closed-shell forms over spatial orbitals (X2(a;i,j): j the ionised
// orbital; no ionised-pair symmetry): the factors 2 and the exchanged
// integrals in place of the 1/4 and 1/2 weights.
void rci_HI1T12(double* R1, const double* T1, const double* X2, const double* Rvvoo, int No, int Nv, double x);
void rci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x);
// The unrestricted blocks of the same two terms.
void uci_HI1T12(double* R1a, double* R1b, const double* T1a, const double* T1b, const double* X2aa,
                const double* X2bb, double x, const double* X2ab, const double* X2ba, const double* Rvvooaa,
                const double* Rvvoobb, const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);
// The 2h1p residual's term from A2 and X1 through Fvo, Rvooo, Rvvvo: on
// antisymmetric arrays sci_HI2T3 of the 3h2p product of X1 and A2, but for
// the term -x/2 sum_b Fx(b) A2(a,b,i,j) (Fx = Fvo . X1) that it adds with half
// the weight.
void sci_HI2T21(double* R2, const double* A2, const double* X1, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv);
// The same on the unrestricted blocks (Rvoooab(a,I,j,K): a, j alpha; Rvoooba(A,i,J,k): A, J beta;
// Rvvvoab(a,B,c,I): a, c alpha; Rvvvoba(A,b,C,i): A, C beta), through the spin-orbital arrays they
// stand for (scratch of their size).
void uci_HI2T21(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* A2aa, const double* A2bb,
                double x, const double* A2ab, const double* X1a, const double* X1b, const double* Fvoa,
                const double* Fvob, const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab,
                const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab,
                const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);
// The 2h1p residual's term from T1 and X2 through Fvo, Rvooo, Rvvvo: on
// antisymmetric arrays sci_HI2T3 of the 3h2p product of T1 and X2.
void sci_HI2T12(double* R2, const double* T1, const double* X2, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv);
void uci_HI2T12(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* T1a, const double* T1b,
                double x, const double* X2aa, const double* X2bb, const double* X2ab, const double* X2ba,
                const double* Fvoa, const double* Fvob, const double* Rvoooaa, const double* Rvooobb,
                const double* Rvoooab, const double* Rvoooba, const double* Rvvvoaa, const double* Rvvvobb,
                const double* Rvvvoab, const double* Rvvvoba, int Noa, int Nob, int Nva, int Nvb);
// The closed-shell form (R2(a;i,j), j the ionised orbital): the Fock group
// and the Xt term of sci_HI2T12 only; it prints the building blocks Quuo,
// Qvvo, Qvv, Qooo, Qo, Quuo, Qvvo, Qoo of the other terms on every call
// (print false: none, for the quiet states of a driver's check).
void rci_HI2T12(double* R2, const double* T1, const double* X2, const double* Fvo, const double* Rvooo,
                const double* Rvvvo, double x, int No, int Nv, bool print = true);
// The 2h1p residual's term from A2 and X2 through Rvvoo: on antisymmetric
// arrays sci_HI2T4 of the 4h3p product of A2 and X2 (zero when No <= 3).
void sci_HI2T22(double* R2, const double* A2, const double* X2, const double* Rvvoo, int No, int Nv, double x);
void uci_HI2T22(double* R2aa, double* R2bb, double* R2ab, double* R2ba, const double* A2aa, const double* A2bb,
                double x, const double* A2ab, const double* X2aa, const double* X2bb, const double* X2ab,
                const double* X2ba, const double* Rvvooaa, const double* Rvvoobb, const double* Rvvooab, int Noa,
                int Nob, int Nva, int Nvb);
void uci_HI1T21(double* R1a, double* R1b, const double* A2aa, const double* A2bb, const double* A2ab,
                const double* X1a, double x, const double* X1b, const double* Rvvooaa, const double* Rvvoobb,
                const double* Rvvooab, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
