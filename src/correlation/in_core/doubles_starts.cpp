// The doubles start configurations of the lowest-roots checks of the
// in-core state words (see the header).
// Test: tests/decks/correlation/bench_lowest_roots.py (the closed shell's
// CISDSD of C2 against a full diagonalisation).
#include "correlation/in_core/doubles_starts.hpp"

#include <algorithm>
#include <cmath>

#include "numlib/numerics/root_guard.hpp"

namespace qv {

std::vector<int64_t> doubles_starts(const double* d, int64_t n, double bound, int levels,
                                    const std::function<double(int64_t)>& held) {
  std::vector<int64_t> order;
  for (int64_t p = 0; p < n; ++p)
    if (d[p] < bound) order.push_back(p);
  std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return d[a] < d[b]; });
  std::vector<int64_t> take;
  int taken = 0;
  bool counted = false;  // the current level holds a start
  double at = INFINITY;  // the diagonal of the current level
  for (const int64_t p : order) {
    if (!(std::abs(d[p] - at) < kGuardDegenerate)) {
      if (taken == levels) break;
      at = d[p];
      counted = false;
    }
    if (held(p) >= kGuardHeld) continue;
    if (!counted) ++taken;
    counted = true;
    take.push_back(p);
  }
  return take;
}

}  // namespace qv
