// The coupled-perturbed Kohn-Sham equations A X_k = -Y_k of the fitted-
// density model, in batches of perturbations sharing one subspace.
// Collective; vectors on the master.
#pragma once

#include "dft/ks_hessian/hessian_state.hpp"

namespace qv::ksh {

// st.X (P vectors) from st.Y; also written to "X". A: orbital-energy
// differences plus the Coulomb and exchange-correlation response (DFFC1a2).
void DFX1SCF(HessianState& st);

}  // namespace qv::ksh
