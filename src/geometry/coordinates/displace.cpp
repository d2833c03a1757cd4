// Internal step to Cartesian structure by Newton iteration on the weighted
// least-squares problem min |W^(1/2) (q(x) - target)|, each step limited to
// 0.1 bohr in its largest Cartesian component. The B rows are rebuilt at
// every iteration; the stopping test is on the Cartesian step only, so a set
// of targets that no structure meets ends at the least-squares structure.
//
// Tests: tests/geometry/coordinates/displace_test.cpp (reachable targets to
// 1e-10, the torsion across +-180 degrees, the step cap, the line after 64
// iterations).
#include "geometry/coordinates/displace.hpp"

#include <cstdio>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
constexpr int kIterations = 64;
constexpr double kStepCap = 0.1;  // bohr
constexpr double kStepEnd = 1e-10;
}  // namespace

void displace(double* positions, const double* target, const double* w, const int32_t* list, int ncart, int K,
              int print) {
  double* B = arena_alloc<double>(13 * static_cast<int64_t>(K) + ncart + 1);
  double* dq = B + kCoordB * static_cast<int64_t>(K);
  double* dx = dq + K;
  double rmax = 0.0, xmax = 0.0;
  for (int t = 0; t < kIterations; ++t) {
    CoordVal(dq, B, nullptr, positions, list);
    add(dq, target, K, -1.0);
    ang2pi(dq, list);
    rmax = absmax(dq, K);
    CoordXr(dx, dq, positions, B, w, list, ncart, K);
    xmax = absmax(dx, ncart);
    if (xmax > kStepCap) {
      scale(dx, ncart, kStepCap / xmax);
      xmax = kStepCap;
    }
    if (print != 0) std::printf(" iter %3d: rmax = %12.10lf, xmax = %12.10lf\n", t, rmax, xmax);
    if (xmax < kStepEnd) {
      arena_free(B);
      return;
    }
    add(positions, dx, ncart, -1.0);
  }
  std::printf(" displace: not converged in %d iterations (rmax = %12.10lf, xmax = %12.10lf)\n", kIterations, rmax,
              xmax);
  arena_free(B);
}

}  // namespace qv
