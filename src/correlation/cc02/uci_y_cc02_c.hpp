// Unrestricted CC02 right-hand sides of the multiplier equations.
#pragma once

namespace qv {

// Yco, Ycv, Yov of each spin (d(E0+E2)/d(angle) at fixed doubles) and
// Y2aa, Y2bb, Y2ab (a quarter of the integral blocks of E2), all cleared first.
void uci_Y_CC02_c(double* Yco_a, double* Yco_b, double* Ycv_a, double* Ycv_b, double* Yov_a, double* Yov_b,
                  double* Y2aa, double* Y2bb, double* Y2ab, const double* T2aa, const double* T2bb,
                  const double* T2ab, const double* hvc_a, const double* hvc_b, const double* hvo_a,
                  const double* hvo_b, const double* A_vccc_a, const double* A_vccc_b, const double* I_vccc_ab,
                  const double* I_vccc_ba, const double* A_vcoc_a, const double* A_vcoc_b,
                  const double* I_vcoc_ab, const double* I_vcoc_ba, const double* A_vooc_a,
                  const double* A_vooc_b, const double* I_voco_ab, const double* I_voco_ba,
                  const double* A_oovc_a, const double* A_oovc_b, const double* I_oovc_ab,
                  const double* I_oovc_ba, const double* A_vvoc_a, const double* A_vvoc_b,
                  const double* I_vvoc_ab, const double* I_vvoc_ba, const double* A_vooo_a,
                  const double* A_vooo_b, const double* I_vooo_ab, const double* I_vooo_ba,
                  const double* A_vvoo_a, const double* A_vvoo_b, const double* I_vvoo_ab,
                  const double* A_vvvo_a, const double* A_vvvo_b, const double* I_vvvo_ab,
                  const double* I_vvvo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
