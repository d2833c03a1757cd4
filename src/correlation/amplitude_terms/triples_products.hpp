// Product terms into spin-orbital triples through Fvo, Rvooo and Rvvvo, on
// canonical elements written on their 36 signed copies.
#pragma once

namespace qv {

// R3 += x K(X2, Y2): X2 contracted with the blocks, Y2 open; K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2).
void sci_H3T22(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

// R3 += x Proj3(X1 ^ X3): Fvo, Rvooo, Rvvvo on the quadruple excitation of a singles and a triples vector.
void sci_H3T13(double* R3, const double* X1, const double* X3, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);
// R3 += 1/4 sum Rvvoo(d,e,l,m) (X2 ^ X3)(a,b,c,d,e,i,j,k,l,m): Rvvoo on the quintuple excitation; no scale.
void sci_H3T23(double* R3, const double* X2, const double* X3, const double* Rvvoo, int No, int Nv);

}  // namespace qv
