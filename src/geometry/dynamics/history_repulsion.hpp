// The bias of the constant-speed sampling that pushes the structure away
// from the structures it visited a while ago: each snapshot of a ring adds
// c d (r - r0)^2 / 2 for r <= r0, r the distance to it minimised over
// rotations, c a smooth window in the snapshot's age, d the stretch of time
// the snapshot stands for.
#pragma once
#include <cstdint>

namespace qv {

// e and grad (n = 3N doubles) are set. ringx: m snapshots of n coordinates,
// ringt their times (below 0: empty); j the oldest slot; s the current time;
// t_max, t_on, t_w the age window; c0 the height, r0 the range. Prints one
// line per live snapshot. Master only.
void tpress(double* e, double* grad, const double* x, const double* ringx, const double* ringt, int n, double s,
            double t_max, double t_on, double t_w, double c0, double r0, int m, int j);

}  // namespace qv
