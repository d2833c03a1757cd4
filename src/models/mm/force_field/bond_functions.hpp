// Bond radial functions of the MM pair terms: value, gradient by the first
// point and the packed Hessian (xx, xy, yy, xz, yz, zz) by the first point,
// set (1, 4 or 10 doubles for order 0, 1, 2); by the second point the
// gradient changes sign, its block is the same and the mixed block negative.
#pragma once

namespace qv {

// (q0 + q1 (r - r0)) F(r), F the peaked factor of mm_fpe (1 for a <= 0).
void mm_fqb(double* out, const double* xa, const double* xb, int order, double q0, double q1, double a,
            double r0, double rc);
// w s / (1 + s), s = E(a (r - r0)) switched to 0 at rc.
void mm_fob(double* out, const double* xa, const double* xb, int order, double w, double a, double r0,
            double rc);
// 1 - exp(-s), s as for mm_fob; w is not used.
void mm_fo2b(double* out, const double* xa, const double* xb, int order, double w, double a, double r0,
             double rc);

// The function a pair row selects by its column k: 1 mm_fqb (q0 = 1, q1 =
// 0), 2 mm_fob (w = 1), any other non-zero k mm_fo2b; k = 0 is the caller's.
void mm_fkb(double* out, const double* xa, const double* xb, int order, int k, double a, double r0, double rc);

}  // namespace qv
