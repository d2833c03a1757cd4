// Restricted (closed-shell) CC02 Jacobian product.
#pragma once

namespace qv {

// S += J x: the first-order change of G_oc, G_vc, G_vo, G_vvoo of rci_G_CC02
// along the rotation (X_oc, X_vc, X_vo) and the pair-symmetric doubles X_vvoo.
void rci_GX_CC02(double* S_oc, double* S_vc, double* S_vo, double* S_vvoo, const double* T, const double* X_oc,
                 const double* X_vc, const double* X_vo, const double* X_vvoo, const double* h_cc,
                 const double* h_oc, const double* h_vc, const double* h_oo, const double* h_vo, const double* h_vv,
                 const double* V_cccc, const double* V_occc, const double* V_vccc, const double* V_ococ,
                 const double* V_oocc, const double* V_vcoc, const double* V_vocc, const double* V_vcvc,
                 const double* V_vvcc, const double* V_oooc, const double* V_vooc, const double* V_ovoc,
                 const double* V_vovc, const double* V_vvoc, const double* V_vvvc, const double* V_oooo,
                 const double* V_vooo, const double* V_vovo, const double* V_vvoo, const double* V_vvvo,
                 const double* V_vvvv, int n_c, int n_o, int n_v);

}  // namespace qv
