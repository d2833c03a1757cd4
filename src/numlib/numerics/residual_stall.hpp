// The stall test of the iterative solvers: whether their residual norms
// still fall fast enough for the steps they take.
#pragma once

#include <cstdint>

namespace qv {

// The residual norms g[0..n-1] of an iteration, newest last, stall where the
// newest is above ratio times the norm window passes before it: it fell by
// less than 1/ratio over those passes (or rose). False while there are no
// more than window norms, and where either norm is NaN. Each solver passes
// its own window and ratio (the CCSDSD ground state 1 and 0.9, the states
// of the singles-doubles rings K and 0.1, those rings' widening 2 K and 0.3).
bool residual_stalls(const double* g, int64_t n, int64_t window, double ratio);

}  // namespace qv
