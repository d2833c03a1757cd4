// The explicit Coulomb-type and exchange-correlation second derivatives of
// the fitted-density Kohn-Sham energy, and the fit quantities the response
// needs. Collective; the master's state is read and filled.
#pragma once

#include "dft/ks_hessian/hessian_state.hpp"

namespace qv::ksh {

// st.H (its nuclear triangle) += the second derivatives of the three-index,
// metric and grid terms at fixed density matrix, the fit coefficients
// relaxed with the atoms; fills st.faa (st.fbb, st.fab), st.fa1, st.fb1 and
// writes them with "da1", "db1" (P slots of Nfit, the field slots zero).
void ExyDFa(HessianState& st);

}  // namespace qv::ksh
