// MM0 pair functions: a value V(|Ri - Rj|) with, when G is given, its
// gradient dV/dRi (3) and, when H is given too, the packed Hessian
// d2V/dRi dRi (xx, yx, yy, zx, zy, zz); the Rj derivatives are -G, the
// (i,j) blocks -H. A cut radius rc <= 0 means no cut.
#pragma once

namespace qv {

// Screened Coulomb of a normalised Slater cloud s^(n-1) exp(-b s) (n clamped
// to 1..3): full != 0 the potential itself, full = 0 only its short-range
// part -z (1/r - P) that vanishes beyond the cut.
void mm0_vij(double* E, double* G, double* H, const double* Ri, const double* Rj, int n, double b, double rc,
             int full);
// 1/r.
void mm0_v0ij(double* E, double* G, double* H, const double* Ri, const double* Rj);
// f9(a r)/r^6, f9 the damping 1 - exp(-x) sum_{k<=9} x^k/k! (switched with a cut).
void mm0_v6ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double rc);
// (c0 + c1 (r - r0)) mm0_fpe0(r; a, r0, rc).
void mm0_fbr(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double r0, double rc,
             double c0, double c1);
// (p0 + p1 y + p2 y^2)/(2 cosh y), y = a (r - r0), switched to 0 at rc.
void mm0_fij(double* E, double* G, double* H, const double* Ri, const double* Rj, const double* p, double a, double r0,
             double rc);
// a + b (r - c)^2 / r.
void mm0_f1ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double a, double b, double c);
// A well of depth d with zero slope at r0 and the screened tail f exp(-g r)/r:
// (b0 + b1 x + c2 x^2 + c3 x^3) exp(-g x) + f exp(-g r)/r, x = r - r0.
void mm_f0ij(double* E, double* G, double* H, const double* Ri, const double* Rj, double r0, double d, double c2,
             double c3, double f, double g);

}  // namespace qv
