// Circular-arc steps of the constant-speed sampling. The unit tangent v
// (n = 3N doubles, atom-major) turns under the part of g perpendicular to it,
// g_perp = g - (v.g) v, curvature k = |g_perp|; after arc length s the
// displacement is x(s) = (sin(ks)/k) v + ((1 - cos(ks))/k^2) g_perp, or s v
// when k <= 2^-40.
#pragma once

namespace qv {

// The displacement x of one arc step; g is replaced by g_perp. mode > 0: s by
// scmax; mode 0: the arc whose chord is L; mode < 0 (or a straight line with
// mode <= 0): s = L, signed. Optional outputs: *len = s, *curv = k and, with
// gref (the previous displacement), *ang = asin(k v.gref)/k (v.gref when
// straight).
void circ_st(double* x, const double* v, double* g, const double* gref, double* len, double* ang, double L,
             double amax, double* curv, int n, int mode);
// *s = the arc length at which no atom has moved further than L and the
// tangent has turned by at most amax (radians); g perpendicular to v, k = |g|.
void scmax(double* s, const double* v, const double* g, int n, double k, double L, double amax);
// Smallest phi in (0, pi] with a sin^2 phi + 2b sin phi (1 - cos phi) +
// c (1 - cos phi)^2 = 1, or pi when there is none.
double tsc4(double a, double b, double c);
// Smallest positive root of a s^2 + b s^3 + c s^4 = 1, or 0 when there is none.
double tsc4a(double a, double b, double c);

}  // namespace qv
