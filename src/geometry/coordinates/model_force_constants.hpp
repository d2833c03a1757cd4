// Diagonal model force constants of internal coordinates: products of
// per-bond factors (R/d)^5.64 with element reference lengths R.
#pragma once
#include <cstdint>

namespace qv {

// Force constant (hartree/bohr^2 or hartree/radian^2, at least 0.001) of a
// coordinate over atoms of atomic numbers Za .. Zd (0 where unused) with the
// distances d1, d2, d3 (bohr): type 1 stretch a-b (d1 = a-b); 2 bend a-b-c
// (d1 = a-b, d2 = b-c); 3 torsion a-b-c-d (d3 = c-d); -3 torsion whose last
// atom is bound to b (d3 = b-d); any other type 0.001.
double hbond(int Za, int Zb, int Zc, int Zd, int type, double d1, double d2, double d3);
// H[n] = the model force constant of entry n of the list at positions.
void CoordH(const int32_t* list, const double* positions, const int32_t* Z, double* H);

}  // namespace qv
