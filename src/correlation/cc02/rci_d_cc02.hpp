// Restricted (closed-shell) CC02 relaxed densities.
#pragma once

namespace qv {

// Adds the six one-particle and seventeen two-particle blocks (coefficients
// of <pq|rs>) with 2 sum h.D1 + sum V.D2 = E0 + E2 + 2 z.G + 4 (2Z - Z~).R2;
// the caller clears the outputs.
void rci_D_CC02(double* D_cc, double* D_oc, double* D_vc, double* D_oo, double* D_vo, double* D_vv, double* P_cccc,
                double* P_occc, double* P_vccc, double* P_ococ, double* P_oocc, double* P_vcoc, double* P_vocc,
                double* P_vcvc, double* P_vvcc, double* P_oooc, double* P_vooc, double* P_ovoc, double* P_oooo,
                double* P_vooo, double* P_vovo, double* P_vvoo, double* P_vvvo, const double* T, const double* Z_oc,
                const double* Z_vc, const double* Z_vo, const double* Z_vvoo, int n_c, int n_o, int n_v);

}  // namespace qv
