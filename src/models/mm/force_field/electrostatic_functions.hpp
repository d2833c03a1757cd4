// Electrostatic and dispersion radial functions of the MM terms: bare and
// damped Coulomb and r^-6 kernels between points, damped interaction tensors
// between real solid-harmonic multipoles (degrees up to 3). Values and
// derivatives by the FIRST point (the second point's are their negatives).
#pragma once

namespace qv {

// Pair kernels write out[10]: value, gradient (x, y, z), packed Hessian
// (xx, xy, yy, xz, yz, zz), as far as order (0, 1, 2) asks.
void mm_v0(double* out, const double* xa, const double* xb, int order);
// full: (1 - E)/r + a b E; full = 0: -E/r + a b E; E = E(a r; a rc), 0 from rc on.
void mm_fv0(double* out, const double* xa, const double* xb, int full, int order, double b, double a, double rc);
void mm_v6(double* out, const double* xa, const double* xb, int order);
// full: f_n/r^6; full = 0: (f_n - 1)/r^6; f_n Tang-Toennies of a r cut at a rc.
void mm_fv6(double* out, const double* xa, const double* xb, int n, int full, int order, double a, double rc);
// Damping factor F of a tensor of total degree n at the difference d: kind
// 1 Tang-Toennies f_2n (-1: F - 1), 2 r^(n+1) (a r/n)^n E(a r - n), 3 r^(n+1)
// (r/r0)^(a r0) E(a (r - r0)), other kinds r^(n+1).
void mm_fpv(double* out, const double* d, int kind, int n, int order, double a, double r0, double rc);
// The tensor blocks of degrees la, lb (layout of mm_v0ll: (2la+1) x (2lb+1)
// by columns; 1, 4 or 10 blocks), damped as F T unless kind is 0.
void mm_fvll(double* out, const double* xa, const double* xb, int kind, int la, int lb, double a, double r0,
             double rc, int order);
// Degrees 1..L at xa against a unit charge at xb: per derivative component
// (L + 1)^2 - 1 slots; exponents 2 ea[l-1] b/(ea[l-1] + b), 0 without ea.
void mm_fvm0(double* out, const double* xa, const double* xb, const double* ea, int kind, int L, double b,
             double rc, int order);
// Degrees 1..Lp at xp against 1..Lc at xc: per derivative component a
// ((Lp+1)^2 - 1) x ((Lc+1)^2 - 1) matrix by columns; exponents combined per
// degree pair, 0 without ep.
void mm_fvmm(double* out, const double* xp, const double* xc, const double* ep, const double* ec, int kind,
             double rc, int Lp, int Lc, int order);

// Degrees 1..L at xa against a unit charge at xb as a matrix of 1, 4 or 10
// rows (value, gradient, packed Hessian by xa) of (L + 1)^2 - 1 columns,
// row-major, degree l scaled by c[l - 1] when c is given; sets.
void mm_fqmb(double* out, const double* xa, const double* xb, const double* c, int kind, int L, double a,
             double r0, double rc, int order);

}  // namespace qv
