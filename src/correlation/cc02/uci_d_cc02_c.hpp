// Unrestricted CC02 relaxed densities.
#pragma once

namespace qv {

// Adds the one-particle blocks of both spins and the 49 two-particle blocks
// (coefficients of A = <pq||rs> in the same-spin blocks, of I = <pq|rs> in the
// mixed ones, the blocks and order of uci_G_CC02_c) of the CC02 Lagrangian
// from the doubles and the multipliers; the caller clears the outputs.
void uci_D_CC02_c(double* Dcc_a, double* Dcc_b, double* Doc_a, double* Doc_b, double* Dvc_a, double* Dvc_b,
                  double* Doo_a, double* Doo_b, double* Dvo_a, double* Dvo_b, double* Dvv_a, double* Dvv_b,
                  double* P_cccc_a, double* P_cccc_b, double* P_cccc_ab, double* P_occc_a, double* P_occc_b,
                  double* P_occc_ab, double* P_occc_ba, double* P_vccc_a, double* P_vccc_b, double* P_vccc_ab,
                  double* P_vccc_ba, double* P_ococ_a, double* P_ococ_b, double* P_ococ_ab, double* P_ococ_ba,
                  double* P_vcoc_a, double* P_vcoc_b, double* P_vcoc_ab, double* P_vcoc_ba, double* P_vcvc_a,
                  double* P_vcvc_b, double* P_vcvc_ab, double* P_vcvc_ba, double* P_oooc_a, double* P_oooc_b,
                  double* P_oooc_ab, double* P_oooc_ba, double* P_vooc_a, double* P_vooc_b, double* P_voco_ab,
                  double* P_voco_ba, double* P_oooo_a, double* P_oooo_b, double* P_oooo_ab, double* P_vooo_a,
                  double* P_vooo_b, double* P_vooo_ab, double* P_vooo_ba, double* P_vovo_a, double* P_vovo_b,
                  double* P_vovo_ab, double* P_vovo_ba, double* P_vvoo_a, double* P_vvoo_b, double* P_vvoo_ab,
                  double* P_vvvo_a, double* P_vvvo_b, double* P_vvvo_ab, double* P_vvvo_ba, const double* T2aa,
                  const double* T2bb, const double* T2ab, const double* Zco_a, const double* Zco_b, const double* Zcv_a,
                  const double* Zcv_b, const double* Zov_a, const double* Zov_b, const double* Z2aa, const double* Z2bb,
                  const double* Z2ab, int Nc, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
