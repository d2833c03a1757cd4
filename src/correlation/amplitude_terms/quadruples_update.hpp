// Quadruples amplitude update: T4 += R4 / (Foo(i,i) + Foo(j,j) + Foo(k,k)
// + Foo(l,l) - Fvv(a,a) - Fvv(b,b) - Fvv(c,c) - Fvv(d,d) + shift) on the
// canonical elements, written on all 576 signed copies, zero on repeats.
#pragma once

namespace qv {

void sci_T4(double* T4, const double* R4, const double* Foo, const double* Fvv, int No, int Nv, double shift);

}  // namespace qv
