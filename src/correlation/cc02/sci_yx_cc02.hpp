// Spin-orbital CC02 multiplier product of the residual Jacobian, every occupied orbital correlated.
#pragma once

namespace qv {

// S = J^T z (S_vo, S_vvoo cleared first): the derivatives of sum z.G with
// respect to x_ai and, antisymmetrised, the amplitudes.
void sci_YX_CC02(double* S_vo, double* S_vvoo, const double* T, const double* Z_vo, const double* Z_vvoo,
                 const double* h_oo, const double* h_vo, const double* h_vv, const double* V_oooo, const double* V_vooo,
                 const double* V_vovo, const double* V_vvoo, const double* V_vvvo, const double* V_vvvv, int n_o,
                 int n_v);

}  // namespace qv
