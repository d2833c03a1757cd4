// Restricted (closed-shell) CC02 energy derivatives.
#pragma once

namespace qv {

// Y_oc, Y_vc, Y_vo (half of d(E0+E2)/dx at fixed T) and Y_vvoo = <ab|ij>/4, all written.
void rci_Y_CC02(double* Y_oc, double* Y_vc, double* Y_vo, double* Y_vvoo, const double* T, const double* h_vc,
                const double* h_vo, const double* V_vccc, const double* V_vcoc, const double* V_vocc,
                const double* V_vooc, const double* V_ovoc, const double* V_vvoc, const double* V_vooo,
                const double* V_vvoo, const double* V_vvvo, int n_c, int n_o, int n_v);

}  // namespace qv
