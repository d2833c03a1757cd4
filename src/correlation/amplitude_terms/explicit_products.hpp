// Explicit products of amplitude vectors at the next level, and the
// contractions that take a higher-level vector back down with a lower one
// (their adjoints under the drivers' scalar products). R += x times.
#pragma once

namespace qv {

void sci_S2T11(double* R2, const double* U1, const double* V1, double x, int No, int Nv);
void uci_S2T11(double* R2aa, double* R2bb, double* R2ab, const double* U1a, const double* U1b, const double* V1a,
               double x, const double* V1b, int Noa, int Nob, int Nva, int Nvb);
void rci_S2T11(double* R2, const double* U1, const double* V1, double x, int No, int Nv);
void sci_S11T2(double* R1, const double* U1, const double* X2, double x, int No, int Nv);
void rci_S11T2(double* R1, const double* U1, const double* X2, double x, int No, int Nv);
// Rewrites every triples position from its canonical element.
void sci_T12(double* R3, const double* U1, const double* X2, double x, int No, int Nv);
void rci_T12(double* R3, const double* U1, const double* X2, double x, int No, int Nv);
// Rewrites every doubles position from its canonical element.
void sci_S21T3(double* R2, const double* U1, const double* X3, double x, int No, int Nv);
void sci_S12T3(double* R1, const double* X2, const double* X3, double x, int No, int Nv);
void rci_S12T3(double* R1, const double* X2, const double* X3, double x, int No, int Nv);

}  // namespace qv
