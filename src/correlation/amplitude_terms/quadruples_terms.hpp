// Couplings into spin-orbital quadruples: canonical elements updated and
// written on all 576 signed copies, zero on repeats.
#pragma once

namespace qv {

// R4 += P(ab/cd) P(ij/kl) T2(a,b,i,j) Rvvoo(c,d,k,l): the 36 pair-split products.
void sci_H4T2(double* R4, const double* T2, const double* Rvvoo, int No, int Nv);

}  // namespace qv
