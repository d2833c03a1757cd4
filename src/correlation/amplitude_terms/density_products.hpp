// Density contributions trilinear in a multiplier vector (Z1 or Z2), the
// singles T1 and a doubles-shaped T2, scaled by f and added into the blocks
// (none may be null). Spin-orbital arrays antisymmetric and stored in
// full; restricted arrays spin-adapted closed-shell.
#pragma once

namespace qv {

void sci_D1T12(const double* Z1, const double* T1, const double* T2, double* Pvvoo, double f, int No, int Nv);
void rci_D1T12(const double* Z1, const double* T1, const double* T2, double* Pvvoo, double f, int No, int Nv);
void sci_D2T12(const double* Z2, const double* T1, const double* T2, double* Dvo, double* Pvooo, double* Pvvvo,
               double f, int No, int Nv);
void rci_D2T12(const double* Z2, const double* T1, const double* T2, double* Dvo, double* Pvooo, double* Pvvvo,
               double f, int No, int Nv);

}  // namespace qv
