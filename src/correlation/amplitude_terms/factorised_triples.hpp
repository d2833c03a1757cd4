// The factorised triples of the MP4 triples driver: T3(A) from T2 and the
// intermediates Avooo, Avvvo (or W4 from Rvooo, Rvvvo), and the projections
// of a triples-shaped array back onto those shapes.
#pragma once

namespace qv {

// T3 -= the nine Avooo T2 products; T3 += the nine T2 Avvvo products.
void sci_T3vooo(double* T3, const double* T2, const double* Avooo, int No, int Nv);
void sci_T3vvvo(double* T3, const double* T2, const double* Avvvo, int No, int Nv);
// Gvooo (and Gvvoo unless null) set from Z3: the transposes of the two above.
void sci_G3vooo(const double* Z3, double* Gvvoo, double* Gvooo, const double* T2, const double* Avooo, int No, int Nv);
void sci_G3vvvo(const double* Z3, double* Gvvoo, double* Gvvvo, const double* T2, const double* Avvvo, int No, int Nv);

}  // namespace qv
