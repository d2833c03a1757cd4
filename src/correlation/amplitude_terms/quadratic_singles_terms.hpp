// The quadratic singles term into doubles through the level-conserving
// blocks: R2 += x times Foo, Fvv, Roooo, Rvovo, Rvvvv acting on X1 Y1
// (X1 = Y1 = T1, x = 1/2: the doubles projection of H T1^2 / 2,
// disconnected products included). Spin orbitals.
#pragma once

namespace qv {

void sci_H2T11(double* R2, const double* X1, const double* Y1, const double* Foo, const double* Fvv,
               const double* Roooo, double x, const double* Rvovo, const double* Rvvvv, int No, int Nv);

}  // namespace qv
