// Internal step to Cartesian structure by Newton iteration on the weighted
// least-squares problem min |W^(1/2) (q(x) - target)|, each step limited to
// 0.1 bohr in its largest Cartesian component. The B rows are rebuilt at
// every iteration; the stopping test is on the Cartesian step only, so a set
// of targets that no structure meets ends at the least-squares structure.
//
// A set with linear bends on a coordinate axis sees the orientation of a bent
// molecule; its steps hold no rigid motion (CoordInv), so targets that ask
// for a turn end at the least-squares structure of the shape alone. (A fit
// onto the start at every iteration is no cure: about the axis of a nearly
// straight molecule it is ill-conditioned and undoes the steps.)
//
// An iteration whose residual grows past kDiverged times the first, or turns
// non-finite, has lost its way (a nearly dependent set, a step far outside
// the linear region): it ends at the structure of the smallest residual
// seen, and says so through its return value; the caller chooses a fallback.
//
// Tests: tests/geometry/coordinates/displace_test.cpp (reachable targets to
// 1e-10, the torsion across +-180 degrees, the step cap, the line after 64
// iterations, nearly straight chains, the divergent run).
#include "geometry/coordinates/displace.hpp"

#include <cmath>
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
constexpr double kDiverged = 4.0;  // residual growth that ends the iteration
}  // namespace

int displace(double* positions, const double* target, const double* w, const int32_t* list, int ncart, int K,
             int print) {
  double* B = arena_alloc<double>(13 * static_cast<int64_t>(K) + 2 * static_cast<int64_t>(ncart) + 1);
  double* dq = B + kCoordB * static_cast<int64_t>(K);
  double* dx = dq + K;
  double* best = dx + ncart;
  copy(best, positions, ncart);
  double rmax = 0.0, xmax = 0.0, rfirst = 0.0, rbest = 0.0;
  int status = 1;
  for (int t = 0; t < kIterations; ++t) {
    CoordVal(dq, B, nullptr, positions, list);
    add(dq, target, K, -1.0);
    ang2pi(dq, list);
    rmax = absmax(dq, K);
    if (t == 0) rfirst = rmax;
    if (!std::isfinite(rmax) || rmax > kDiverged * rfirst) {
      status = 2;
      break;
    }
    if (t == 0 || rmax < rbest) {
      rbest = rmax;
      copy(best, positions, ncart);
    }
    CoordXr(dx, dq, positions, B, w, list, ncart, K);
    xmax = absmax(dx, ncart);
    if (!std::isfinite(xmax)) {
      status = 2;
      break;
    }
    if (xmax > kStepCap) {
      scale(dx, ncart, kStepCap / xmax);
      xmax = kStepCap;
    }
    if (print != 0) std::printf(" iter %3d: rmax = %12.10lf, xmax = %12.10lf\n", t, rmax, xmax);
    if (xmax < kStepEnd) {
      arena_free(B);
      return 0;
    }
    add(positions, dx, ncart, -1.0);
  }
  if (status == 2) {
    copy(positions, best, ncart);
    std::printf(" displace: diverged (rmax = %12.10lf, from %12.10lf); kept rmax = %12.10lf\n", rmax, rfirst, rbest);
  } else {
    std::printf(" displace: not converged in %d iterations (rmax = %12.10lf, xmax = %12.10lf)\n", kIterations, rmax,
                xmax);
  }
  arena_free(B);
  return status;
}

}  // namespace qv
