// Analytic second derivatives of the fitted-density Kohn-Sham energy over
// the P = 3N + 3 perturbations (nuclear coordinates, then the field):
// the frame, the response term and the result records. Collective.
#pragma once

#include "dft/ks_hessian/hessian_state.hpp"
#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv::ksh {

// Banner, the one-electron and nuclear explicit terms (ExySTV) into st.H and
// the explicit fitted-density terms (ExyDFa).
void DFExy0(HessianState& st);
// st.H += c (Y_k . X_l + Y_l . X_k); writes "Hessian" (P(P+1)/2), "DipoleX"
// (3N x 3, coordinate-major) and "Polariz" (its first 6: the packed
// field-field block, minus the polarisability).
void DFExy2(HessianState& st);

}  // namespace qv::ksh

namespace qv {

// The four steps after the SCF and its gradient, on the SCF's records:
// df_Energy calls them for level 2 of theory DFT.
void DFHessian(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
               int hamiltonian);

}  // namespace qv
