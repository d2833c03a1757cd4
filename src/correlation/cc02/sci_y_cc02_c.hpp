// Spin-orbital CC02 energy derivatives with a core block.
#pragma once

namespace qv {

// Y_oc, Y_vc, Y_vo (d(E0+E2)/dx at fixed T) and Y_vvoo (dE2/dt), all cleared first.
void sci_Y_CC02_c(double* Y_oc, double* Y_vc, double* Y_vo, double* Y_vvoo, const double* T, const double* h_vc,
                  const double* h_vo, const double* V_vccc, const double* V_vcoc, const double* V_vooc,
                  const double* V_oovc, const double* V_vvoc, const double* V_vooo, const double* V_vvoo,
                  const double* V_vvvo, int n_c, int n_o, int n_v);

}  // namespace qv
