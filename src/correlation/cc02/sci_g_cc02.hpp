// Spin-orbital CC02 energies, Fock blocks and residuals, every occupied orbital correlated.
#pragma once

namespace qv {

// E0, E2 (hartree), G_vo, G_vvoo, f_oo and f_vv, all written, from T and the
// MO blocks of h and <pq||rs>.
void sci_G_CC02(double* E0, double* E2, double* G_vo, double* G_vvoo, double* f_oo, double* f_vv, const double* h_oo,
                const double* h_vo, const double* h_vv, const double* V_oooo, const double* V_vooo,
                const double* V_vovo, const double* V_vvoo, const double* V_vvvo, const double* T, int n_o, int n_v);

}  // namespace qv
