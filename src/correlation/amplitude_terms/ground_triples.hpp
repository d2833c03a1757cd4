// sci_H3T22 on doubles X2 fixed for a run (the ground-state T2 of a
// several-state driver): the intermediates of X2 formed once into F, then
// R3 += x K(X2, Y2) on them, the same bits as sci_H3T22(R3, X2, Y2, ...).
#pragma once

#include <cstdint>

namespace qv {

// The elements of the block of sci_H3T22_fixed.
int64_t sci_H3T22_fixed_size(int No, int Nv);
// F = the intermediates of X2 through Fvo, Rvooo, Rvvvo.
void sci_H3T22_fixed(double* F, const double* X2, const double* Fvo, const double* Rvooo, const double* Rvvvo, int No,
                     int Nv);
// R3 += x K(X2, Y2) on the F of X2.
void sci_H3T22_on(double* R3, const double* F, const double* Y2, double x, int No, int Nv);

}  // namespace qv
