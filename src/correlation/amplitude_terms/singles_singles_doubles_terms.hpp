// Terms quadratic in singles and linear in doubles through Rvvoo alone.
#pragma once

namespace qv {

// R2 += x [K(P, T2; Rvvoo) + K(T2, P; Rvvoo)], P the antisymmetrised product of U1 and V1, never stored.
void sci_H2T112(double* R2, const double* U1, const double* V1, const double* T2, const double* Rvvoo, double x,
                int No, int Nv);
// Restricted: R1 and R2 += half the T1 and T2 gradients of a scalar quadratic in T1 and in T2; x is not applied.
void rci_H112T2c(double* R1, double* R2, const double* T1, const double* T2, const double* Rvvoo, double x, int No,
                 int Nv);

}  // namespace qv
