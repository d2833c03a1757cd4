// How many roots an iterative CI solver carries for the n roots asked: the
// asked ones and a margin of guard roots above them, widened while the next
// start energy is degenerate with the last one carried, so that a pair is
// never cut. A root whose symmetry no start vector holds is never reached
// by the corrections (they keep the symmetry of their residuals), so the
// margin is what lets a state of another symmetry that lies below the n-th
// come in. Only the asked roots decide convergence and the status; the
// guard roots are never reported as answers.
#pragma once

namespace qv {

inline constexpr int kGuardRoots = 3;
inline constexpr double kDegenerateRoots = 1e-6;  // hartree: start energies this close are one level

// start: `available` start energies in ascending order (null: no widening).
inline int guarded_roots(int asked, const double* start, int available) {
  int n = asked + kGuardRoots < available ? asked + kGuardRoots : available;
  if (start != nullptr)
    while (n < available && start[n] - start[n - 1] < kDegenerateRoots) ++n;
  return n;
}

}  // namespace qv
