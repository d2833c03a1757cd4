// Spin-orbital CC02 energies, Fock blocks and residuals with a core block.
#pragma once

namespace qv {

// E0, E2 (hartree), G_oc, G_vc, G_vo, G_vvoo and f_cc, f_oo, f_vv, all written,
// from T and the MO blocks of h and <pq||rs>.
void sci_G_CC02_c(double* E0, double* E2, double* G_oc, double* G_vc, double* G_vo, double* G_vvoo, double* f_cc,
                  double* f_oo, double* f_vv, const double* T, const double* h_cc, const double* h_oc,
                  const double* h_vc, const double* h_oo, const double* h_vo, const double* h_vv,
                  const double* V_cccc, const double* V_occc, const double* V_vccc, const double* V_ococ,
                  const double* V_vcoc, const double* V_vcvc, const double* V_oooc, const double* V_vooc,
                  const double* V_oooo, const double* V_vooo, const double* V_vovo, const double* V_vvoo,
                  const double* V_vvvo, int n_c, int n_o, int n_v);

}  // namespace qv
