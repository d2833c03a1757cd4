// First-order Kohn-Sham matrices of every perturbation at fixed orbitals,
// corrected for the first-order overlap, and the overlap-response term of
// the Hessian. Collective; results in the master's state.
#pragma once

#include "dft/ks_hessian/hessian_state.hpp"

namespace qv::ksh {

// st.Y (P vectors): the right-hand sides of the coupled-perturbed equations,
// also written to "Y" ("X" created, zero); st.H -= the overlap-response term.
void DFExy1(HessianState& st);

}  // namespace qv::ksh
