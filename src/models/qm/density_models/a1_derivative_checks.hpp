// Checks of the a1 derivatives against central differences, printing the
// analytic value beside analytic minus numerical. One process each.
#pragma once

#include <cstdint>

namespace qv {

// The target and F gradients of the production response against energies
// of re-solved parameters (step 2^-12); c and a end solved at q and F
// (which are moved and restored entry by entry).
void qm_t_PuDDa1_test_1p(double* c, double* a, const double* W, double* F, double* q, const int32_t* offsets, int L);
// tr(F D) of the energy kernel against the assembled density, and its
// target gradient at fixed parameters (step 2^-16).
void qm_t_HDa1_test(const double* c, const double* a, const double* F, double* q, const int32_t* offsets, int L);
// Along every angle and value (step 2^-16, angles by rotation): the energy
// gradient, the residual's change in the flag's basis and the target
// gradient's change; then "max =" of the residual differences.
void qm_t_DDa1o_test(const double* c, const double* a, const double* F, const double* q, const int32_t* offsets, int L,
                     int flag);

}  // namespace qv
