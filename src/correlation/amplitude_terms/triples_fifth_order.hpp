// The fifth-order triples-triples terms of the factorised triples through
// Roooo, Rvvvv and Rvovo, projected onto the vooo and vvvo shapes (added),
// with no stored triples.
#pragma once

namespace qv {

void sci_H3T3A_oooo(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Roooo, int No, int Nv);
void sci_H3T3A_vvvv(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Rvvvv, int No, int Nv);
void sci_H3T3A_vovo(double* Hvooo, double* Hvvvo, const double* Avooo, const double* Avvvo, const double* T2,
                    const double* Rvovo, int No, int Nv);

}  // namespace qv
