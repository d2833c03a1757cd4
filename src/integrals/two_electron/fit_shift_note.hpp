// The note on the shifted inverse of the fit metric: its error against the
// exact fit grows as the smallest metric eigenvalue nears the shift.
#pragma once

namespace qv {

// The smallest eigenvalue of the metric from its tridiagonal form (d, e of
// order n as reduce3 leaves them). With a shift v > 0 and that eigenvalue
// below 100 v, prints (master) one line naming "invert" and invert=0, the
// exact fit. Returns the eigenvalue.
double note_fit_shift(const double* d, const double* e, int n, int invert, double v);

}  // namespace qv
