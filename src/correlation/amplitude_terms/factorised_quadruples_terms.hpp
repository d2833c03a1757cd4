// Doubles terms through quadruples that are never formed: a left doubles
// vector L2 projecting products with doubles and triples vectors; canonical
// doubles elements with signed copies.
#pragma once

namespace qv {

// R2 += the L2 projection of X2 ^ Y2 (one order); the pair of calls with X2, Y2 exchanged is the symmetric term.
void sci_S22T22(double* R2, const double* L2, const double* X2, const double* Y2, double x, int No, int Nv);
// R2 += x/4 sum L2(c,d,k,l) Q3(a,b,c,d,i,j,k,l), Q3 the quadruples that Fvo, Rvooo, Rvvvo make from X3.
void sci_H22T3(double* R2, const double* L2, const double* X3, const double* Fvo, const double* Rvooo,
               const double* Rvvvo, double x, int No, int Nv);

// R2 += the L2 projection of the quadruples Foo, Fvv, Roooo, Rvovo, Rvvvv make from X2 ^ Y2 (one order).
void sci_H22T22(double* R2, const double* L2, const double* X2, const double* Y2, const double* Foo, const double* Fvv,
                double x, const double* Roooo, const double* Rvovo, const double* Rvvvv, int No, int Nv);

}  // namespace qv
