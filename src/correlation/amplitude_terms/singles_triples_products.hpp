// The singles-triples product term into spin-orbital doubles through Rvvoo:
// R2 += x times the doubles projection of H X1 T3 (unlinked X1 times the
// triples singles term included), canonical elements with signed copies.
#pragma once

namespace qv {

void sci_H2T13(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv);
// The same element by element, without scratch (No^4 Nv^4 / 4).
void sci_H2T13_n8(double* R2, const double* X1, const double* T3, const double* V, double x, int No, int Nv);

}  // namespace qv
