// The contracted fit of a spin-orbital CI root: singles and doubles applied
// to the root's own reference-space part, fitted to the root by least
// squares; the part of the root the expansion misses is kept as a vector.
#pragma once
#include <cstdint>

#include "correlation/configuration_ci/configuration_lists.hpp"

namespace qv {

// Amplitudes of the map over a non-virtual and b virtual spin orbitals.
int64_t gsci2_CX_count(int a, int b);
// direction +1: CI vector e of record CI = C (amplitude vector f of record X);
// -1: amplitude vector f = C^T (CI vector e); C uses column g of record T0.
// Collective.
void gsci2_CX(const char* CI, const char* X, const char* T0, const char* Ko, const int32_t* NTo,
              const SpinExcitationClass* classes, int nclass, int a, int b, int Wn, int e, int f, int g, int direction);
// Root r of record T: column r of T0 becomes its class-0 block, the amplitudes
// minimise |T_r - C X| by conjugate gradients on C^T C X = C^T T_r, and
// vector out of T receives T_r - C X. Y, X, G, S name its scratch. Collective.
void gsci2_XT(const char* T, const char* T0, const char* Y, const char* X, const char* G, const char* S, const char* Ko,
              const int32_t* NTo, const SpinExcitationClass* classes, int nclass, int a, int b, int Wn, int64_t NT,
              int r, int out);

}  // namespace qv
