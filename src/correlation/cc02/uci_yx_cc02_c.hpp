// Unrestricted CC02 multiplier terms: the transpose of the Jacobian product.
#pragma once

namespace qv {

// Adds J^T z to the nine blocks (Gco, Gcv, Gov of each spin, R2aa, R2bb,
// R2ab) for the multipliers Zco, Zcv, Zov of each spin and Z2aa, Z2bb, Z2ab,
// the transpose of uci_GX_CC02_c under the dot product with weight 4 on the
// alpha-beta doubles; the argument list is that of uci_GX_CC02_c.
void uci_YX_CC02_c(double* Gco_a, double* Gco_b, double* Gcv_a, double* Gcv_b, double* Gov_a, double* Gov_b,
                   double* R2aa, double* R2bb, double* R2ab, const double* T2aa, const double* T2bb, const double* T2ab,
                   const double* Zco_a, const double* Zco_b, const double* Zcv_a, const double* Zcv_b,
                   const double* Zov_a, const double* Zov_b, const double* Z2aa, const double* Z2bb, const double* Z2ab,
                   const double* hcc_a, const double* hcc_b, const double* hoc_a, const double* hoc_b,
                   const double* hvc_a, const double* hvc_b, const double* hoo_a, const double* hoo_b,
                   const double* hvo_a, const double* hvo_b, const double* hvv_a, const double* hvv_b,
                   const double* A_cccc_a, const double* A_cccc_b, const double* I_cccc_ab, const double* A_occc_a,
                   const double* A_occc_b, const double* I_occc_ab, const double* I_occc_ba, const double* A_vccc_a,
                   const double* A_vccc_b, const double* I_vccc_ab, const double* I_vccc_ba, const double* A_ococ_a,
                   const double* A_ococ_b, const double* I_ococ_ab, const double* I_ococ_ba, const double* A_oocc_a,
                   const double* A_oocc_b, const double* I_oocc_ab, const double* A_vcoc_a, const double* A_vcoc_b,
                   const double* I_vcoc_ab, const double* I_vcoc_ba, const double* I_cvoc_ab, const double* I_cvoc_ba,
                   const double* A_vocc_a, const double* A_vocc_b, const double* I_vocc_ab, const double* I_vocc_ba,
                   const double* A_vcvc_a, const double* A_vcvc_b, const double* I_vcvc_ab, const double* I_vcvc_ba,
                   const double* A_vvcc_a, const double* A_vvcc_b, const double* I_vvcc_ab, const double* A_oooc_a,
                   const double* A_oooc_b, const double* I_oooc_ab, const double* I_oooc_ba, const double* A_vooc_a,
                   const double* A_vooc_b, const double* I_vooc_ab, const double* I_vooc_ba, const double* I_voco_ab,
                   const double* I_voco_ba, const double* A_oovc_a, const double* A_oovc_b, const double* I_oovc_ab,
                   const double* I_oovc_ba, const double* A_vovc_a, const double* A_vovc_b, const double* I_vovc_ab,
                   const double* I_vovc_ba, const double* I_ovvc_ab, const double* I_ovvc_ba, const double* A_vvoc_a,
                   const double* A_vvoc_b, const double* I_vvoc_ab, const double* I_vvoc_ba, const double* A_vvvc_a,
                   const double* A_vvvc_b, const double* I_vvvc_ab, const double* I_vvvc_ba, const double* A_oooo_a,
                   const double* A_oooo_b, const double* I_oooo_ab, const double* A_vooo_a, const double* A_vooo_b,
                   const double* I_vooo_ab, const double* I_vooo_ba, const double* A_vovo_a, const double* A_vovo_b,
                   const double* I_vovo_ab, const double* I_vovo_ba, const double* A_vvoo_a, const double* A_vvoo_b,
                   const double* I_vvoo_ab, const double* A_vvvo_a, const double* A_vvvo_b, const double* I_vvvo_ab,
                   const double* I_vvvo_ba, const double* A_vvvv_a, const double* A_vvvv_b, const double* I_vvvv_ab,
                   int Nc, int Noa, int Nob, int Nva, int Nvb);

}  // namespace qv
