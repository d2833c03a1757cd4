// Singles terms cubic in the singles that join two doubles-shaped arrays
// through the singles-only part of the quadruples (the CCSD left equations):
// R1 += x (C[P(U1, U1), W1] + C[P'(U1, W1), U1]), P the oooo contraction of
// X2 with two singles, without a quadruples array. Scratch: one arena block
// of No^4 + No^2 + No Nv doubles.
#pragma once

namespace qv {

void sci_H1111T2(double* R1, const double* U1, const double* W1, const double* X2, const double* Y2, int No, double x,
                 int Nv);
void rci_H1111T2(double* R1, const double* U1, const double* W1, const double* X2, const double* Y2, int No, double x,
                 int Nv);

}  // namespace qv
