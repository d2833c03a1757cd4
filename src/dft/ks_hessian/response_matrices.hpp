// First-order Coulomb plus exchange-correlation matrices of the fitted-
// density model for a batch of first-order occupied orbitals. Collective;
// inputs and outputs on the master.
#pragma once

#include "dft/ks_hessian/hessian_state.hpp"

namespace qv::ksh {

// C1 (count slots of st.cslot: per spin block no orbitals of n
// coefficients) -> F1C (same layout): F1_s C_o,s, F1_s = sum_a (mu nu|a)
// f1_s,a with f1_s = A^-1 (K d1)_s + d1_a + d1_b, d1 the fitted change of
// each spin density D1 = C_o C1^T + C1 C_o^T and K the kernel over the fit
// functions. cut: integral screening, shift: fit shift.
void DFFC1a2(const HessianState& st, const double* C1, double* F1C, int count, double cut, double shift);

}  // namespace qv::ksh
