// Spin-orbital Fock blocks of the CC02 product kernels (internal to the folder).
#pragma once

namespace qv {

// f_cc, f_oo, f_vv, f_oc, f_vc, f_vo (all written) with
// f_pq = h_pq + sum_m <pm||qm> + sum_k <pk||qk>.
void sci_fock_CC02(double* f_cc, double* f_oo, double* f_vv, double* f_oc, double* f_vc, double* f_vo,
                   const double* h_cc, const double* h_oc, const double* h_vc, const double* h_oo,
                   const double* h_vo, const double* h_vv, const double* V_cccc, const double* V_occc,
                   const double* V_vccc, const double* V_ococ, const double* V_vcoc, const double* V_vcvc,
                   const double* V_oooc, const double* V_vooc, const double* V_oooo, const double* V_vooo,
                   const double* V_vovo, int n_c, int n_o, int n_v);

}  // namespace qv
