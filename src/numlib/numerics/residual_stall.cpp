// The stall test of the iterative solvers: the newest residual norm against
// the one a window of passes before it, g[n-1] > ratio g[n-1-window]. The
// comparison is strict and false on a NaN (an iteration gone NaN stops on
// its own checks, not here). Tested by
// tests/numlib/numerics/residual_stall_test.cpp (geometric sequences whose
// fall over the window is known in closed form).
#include "numlib/numerics/residual_stall.hpp"

namespace qv {

bool residual_stalls(const double* g, int64_t n, int64_t window, double ratio) {
  return n > window && g[n - 1] > ratio * g[n - 1 - window];
}

}  // namespace qv
