// y = V x for a packed symmetric V of order n (V[i (i + 1) / 2 + j], j <= i),
// each sum formed as in twice the working precision and rounded once. The
// fit metric's regularised inverse has elements up to about 2/v that cancel
// in V^-1 b; a product rounded term by term carries errors of eps |V| |x|,
// which the Coulomb energy b^T V^-1 b shows as noise of 1e-7 Eh.
#pragma once

#include <cstdint>

namespace qv::fit {

void accurate_packed_times(const double* V, const double* x, double* y, int64_t n);

}  // namespace qv::fit
