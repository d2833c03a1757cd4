// Products of two amplitude vectors through Fvo, Rvooo and Rvvvo; each
// kernel adds x times its terms into the output.
//   Into doubles: the doubles projection of H T1 T2, disconnected terms
//   included (rci_ by hand in singles_doubles_products, sci_ and uci_
//   generated: gen/singles_doubles_products, gen/unrestricted_singles_doubles_products).
//   Into spin-orbital triples, on canonical elements written on their 36
//   signed copies (gen/triples_products), with the Rvvoo term of X2 X3.
#pragma once

namespace qv {

// R2 += x (Fvo, Rvooo, Rvvvo on X1 X2): restricted, then spin-orbital.
void rci_H2T12(double* R2, const double* X1, const double* X2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
void sci_H2T12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
// The aa, bb and ab blocks of sci_H2T12 (unrestricted_singles_doubles_products).
void uci_H2T12(double* Y2aa, double* Y2bb, double* Y2ab, const double* T1a, const double* T1b, const double* T2aa,
               const double* T2bb, const double* T2ab, const double* Fvoa, const double* Fvob,
               const double* Rvoooaa, const double* Rvooobb, const double* Rvoooab, const double* Rvoooba,
               const double* Rvvvoaa, const double* Rvvvobb, const double* Rvvvoab, const double* Rvvvoba, double x,
               int Noa, int Nob, int Nva, int Nvb);

// R3 += x K(X2, Y2): X2 contracted with the blocks, Y2 open; K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2).
void sci_H3T22(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

// R3 += x Proj3(X1 ^ X3): Fvo, Rvooo, Rvvvo on the quadruple excitation of a singles and a triples vector.
void sci_H3T13(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
// R3 += 1/4 sum Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m): Rvvoo on the quintuple excitation; no scale.
void sci_H3T23(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv);

}  // namespace qv
