// Spin-orbital CC02 Jacobian product, every occupied orbital correlated.
#pragma once

namespace qv {

// S = J x (S_vo, S_vvoo cleared first): the first-order change of G_vo and
// G_vvoo along the rotation X_vo and the amplitude direction X_vvoo.
void sci_GX_CC02(double* S_vo, double* S_vvoo, const double* T, const double* X_vo, const double* X_vvoo,
                 const double* h_oo, const double* h_vo, const double* h_vv, const double* V_oooo, const double* V_vooo,
                 const double* V_vovo, const double* V_vvoo, const double* V_vvvo, const double* V_vvvv, int n_o,
                 int n_v);

}  // namespace qv
