// Spin-orbital CC02 relaxed densities, every occupied orbital correlated.
#pragma once

namespace qv {

// D_oo, D_vo, D_vv and P_oooo, P_vooo, P_vovo, P_vvoo, P_vvvo (all cleared
// first): the derivatives of L = E0 + E2 + z.G with respect to the h and
// <pq||rs> blocks of sci_G_CC02, so that L = sum h.D + sum V.P.
void sci_D_CC02(double* D_oo, double* D_vo, double* D_vv, double* P_oooo, double* P_vooo, double* P_vovo,
                double* P_vvoo, double* P_vvvo, const double* T, const double* Z_vo, const double* Z_vvoo, int n_o,
                int n_v);

}  // namespace qv
