// Two-centre blocks of real solid harmonics turned into the bond frame.
#pragma once

namespace qv {

// X: na x nb, na = (l1+1)^2 functions (degrees 0..l1, order of rotCll) of
// the row atom, nb = (l2+1)^2 of the column atom, the row index fastest;
// both indices are turned in place into the frame whose z axis is v
// (Axyz2c): X becomes R1 X R2^T. Degrees 0..3; v = 0 stops with a message.
void dmt_dijz(double* X, const double* v, int l1, int l2);

}  // namespace qv
