// Spin-orbital CC02 relaxed densities with a core block.
#pragma once

namespace qv {

// The nineteen density blocks of L = E0 + E2 + z.G over the h and <pq||rs>
// blocks of sci_G_CC02_c, added to blocks that are zero on entry.
void sci_D_CC02_c(double* D_cc, double* D_oc, double* D_vc, double* D_oo, double* D_vo, double* D_vv,
                  double* P_cccc, double* P_occc, double* P_vccc, double* P_ococ, double* P_vcoc, double* P_vcvc,
                  double* P_oooc, double* P_vooc, double* P_oooo, double* P_vooo, double* P_vovo, double* P_vvoo,
                  double* P_vvvo, const double* T, const double* Z_oc, const double* Z_vc, const double* Z_vo,
                  const double* Z_vvoo, int n_c, int n_o, int n_v);

}  // namespace qv
