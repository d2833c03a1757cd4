// Pair functions of the DM classical terms: radial functions of the
// distance of two points A and B, alone or times the interaction block of
// two real solid-harmonic multipoles, each with its derivatives with
// respect to the separation d = A - B.
//
// Scalar pair record, by order 0, 1, 2: the value; the gradient (x, y, z);
// the second derivatives (xx, xy, yy, xz, yz, zz): 1, 4 or 10 doubles, the
// entries past the order left as they were. Multipole blocks: (2lb+1) rows
// (components of the lb multipole at B) of (2la+1) columns (la at A),
// components m = 0, 1c, 1s, 2c, 2s, 3c, 3s; 1, 4 or 10 blocks by order.
// The points must differ (callers refuse coincident atoms). Lengths bohr.
#pragma once

namespace qv {

// The bare block set of dm_v0ll (type 0), or times the damping g of
// dm_fpv (types 1 and 3) by the product rule.
void dm_fvll(double* out, const double* A, const double* B, int type, int la, int lb, double p1, double p2, int order);
// The damping function of dm_fvll for the power index n = la + lb:
//   type 1, Tang-Toennies: P(2n, p1 h), P the incomplete gamma function of exppn;
//   type 3, bond-direction profile: exp(-p1 (h - p2)) (h/p2)^(p1 p2) h^(n+1).
void dm_fpv(double* out, const double* d, int type, int n, int order, double p1, double p2);
// Slater penetration: b c e^(-ch) + (1 - e^(-ch))/h (screened != 0) or
// b c e^(-ch) - e^(-ch)/h.
void dm_fv0(double* out, const double* A, const double* B, int screened, int order, double b, double c);
// 1/h.
void dm_v0(double* out, const double* A, const double* B, int order);
// The logistic switch 1 / (1 + exp(b (h - c))).
void dm_fij(double* out, const double* A, const double* B, int order, double b, double c);
// The switch with steepness 2 s_A s_B / (s_A + s_B) and midpoint (t_A + t_B)/2
// from (s, t) = (sa a, sa r) of the two elements, or (ua b, ua o) for dm_uij.
void dm_Aij(double* out, const double* A, const double* B, const double* sa_A, const double* sa_B, int order);
void dm_uij(double* out, const double* A, const double* B, const double* ua_A, const double* ua_B, int order);
// The peaked function exp(-k (h - r0)) (h/r0)^(k r0), k and r0 combined
// from ua b and ua o as for dm_uij; 1 at h = r0, where it peaks.
void dm_u0ij(double* out, const double* A, const double* B, const double* ua_A, const double* ua_B, int order);

// The pair record of a radial function f(h) with f' and f'' from d.
void dm_radial(double* out, const double* d, double h, double f, double f1, double f2, int order);

}  // namespace qv
