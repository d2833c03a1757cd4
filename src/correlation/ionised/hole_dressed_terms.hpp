// Terms of the hole residual dressed by a doubles-shaped array: A2(a,b,i,j)
// (a + Nv (b + Nv (i + No j))) combined with the hole vector X1 through
// Rvvoo, spin orbitals.
#pragma once

namespace qv {

// R1(i) += x (1/4 X1(i) sum A2 Rvvoo + 1/2 sum_abjl A2(a,b,i,j) Rvvoo(a,b,j,l) X1(l)):
// on antisymmetric arrays sci_HI1T3 of the 3h2p product of X1 and A2.
void sci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x);

}  // namespace qv
