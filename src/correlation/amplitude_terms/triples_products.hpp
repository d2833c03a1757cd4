// Product terms into spin-orbital triples through Fvo, Rvooo and Rvvvo, on
// canonical elements written on their 36 signed copies.
#pragma once

namespace qv {

// R3 += x K(X2, Y2): X2 contracted with the blocks, Y2 open; K(X2, Y2) + K(Y2, X2) = 2 Proj3(X2 ^ Y2).
void sci_H3T22(double* R3, const double* X2, const double* Y2, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

}  // namespace qv
