// Pair switching functions of the DM model: one or two functions of the
// distance of the points Ra and Rb with derivatives with respect to Ra.
// Each function writes 1, 4 or 10 doubles by order (value; x, y, z; xx,
// yx, yy, zx, zy, zz); a second function follows the first. The derivatives
// with respect to Rb are the negated gradient and the same second block.
#pragma once

namespace qv {

// F(c_k (r - r_k)), F(x) = 1/(1 + e^x), for k < n (1 or 2); par = [c0, c1,
// r0, r1] (the ob entry: a, then o).
void dm_oij(double* out, const double* Ra, const double* Rb, const double* par, int n, int order);
// e_k F(c_k (r - r_k)) for c_k > 0, the constant e_k otherwise; function 1
// too when n != 1; par = [e0, e1, c0, c1, r0, r1] (the eb entry: c, a, o).
void dm_eij(double* out, const double* Ra, const double* Rb, const double* par, int n, int order);

}  // namespace qv
