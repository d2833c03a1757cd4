// Spin-orbital CC02 energy derivatives, every occupied orbital correlated.
#pragma once

namespace qv {

// Y_vo (d(E0+E2)/dx_ai at fixed T) and Y_vvoo (dE2/dt), both cleared first.
void sci_Y_CC02(double* Y_vo, double* Y_vvoo, const double* h_vo, const double* V_vooo, const double* V_vvoo,
                const double* V_vvvo, const double* T, int n_o, int n_v);

}  // namespace qv
