// Unrestricted CC02 energies, Fock-like blocks, orbital gradient and doubles residual.
#pragma once

namespace qv {

// E0, E2 (hartree), the gradient blocks Gco, Gcv, Gov of each spin, the
// residuals R2aa, R2bb, R2ab and the blocks Fcc, Foo, Fvv of each spin, all
// written, from the doubles and the MO blocks of h, A = <pq||rs> (same spin)
// and I = <pq|rs> (mixed spin, p and r of the first spin).
void uci_G_CC02_c(double* E0, double* E2, double* Gco_a, double* Gco_b, double* Gcv_a, double* Gcv_b,
                  double* Gov_a, double* Gov_b, double* R2aa, double* R2bb, double* R2ab, double* Fcc_a,
                  double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a, double* Fvv_b, const double* T2aa,
                  const double* T2bb, const double* T2ab, const double* hcc_a, const double* hcc_b,
                  const double* hoc_a, const double* hoc_b, const double* hvc_a, const double* hvc_b,
                  const double* hoo_a, const double* hoo_b, const double* hvo_a, const double* hvo_b,
                  const double* hvv_a, const double* hvv_b, const double* A_cccc_a, const double* A_cccc_b,
                  const double* I_cccc_ab, const double* A_occc_a, const double* A_occc_b,
                  const double* I_occc_ab, const double* I_occc_ba, const double* A_vccc_a,
                  const double* A_vccc_b, const double* I_vccc_ab, const double* I_vccc_ba,
                  const double* A_ococ_a, const double* A_ococ_b, const double* I_ococ_ab,
                  const double* I_ococ_ba, const double* A_vcoc_a, const double* A_vcoc_b,
                  const double* I_vcoc_ab, const double* I_vcoc_ba, const double* A_vcvc_a,
                  const double* A_vcvc_b, const double* I_vcvc_ab, const double* I_vcvc_ba,
                  const double* A_oooc_a, const double* A_oooc_b, const double* I_oooc_ab,
                  const double* I_oooc_ba, const double* A_vooc_a, const double* A_vooc_b,
                  const double* I_voco_ab, const double* I_voco_ba, const double* A_oooo_a,
                  const double* A_oooo_b, const double* I_oooo_ab, const double* A_vooo_a,
                  const double* A_vooo_b, const double* I_vooo_ab, const double* I_vooo_ba,
                  const double* A_vovo_a, const double* A_vovo_b, const double* I_vovo_ab,
                  const double* I_vovo_ba, const double* A_vvoo_a, const double* A_vvoo_b,
                  const double* I_vvoo_ab, const double* A_vvvo_a, const double* A_vvvo_b,
                  const double* I_vvvo_ab, const double* I_vvvo_ba, int Nc, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
