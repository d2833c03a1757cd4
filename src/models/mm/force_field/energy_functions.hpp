// Radial and angular functions of the MM energy terms, with analytic first
// and second derivatives (distances in bohr, energies in hartree).
//
// Pair block (10 doubles): value, gradient by the first point (x, y, z), the
// packed Hessian by the first point (xx, yx, yy, zx, zy, zz); by the second
// point the gradient changes sign, its own block is the same and the mixed
// block its negative.
// Triple block (28 doubles) of arms xa, xb at the vertex xc: value, gradient
// by xa, by xb, the (xa, xa) block packed, the mixed block [13 + 3j + i] =
// d2/(d xb_j d xa_i), the (xb, xb) block packed; vertex derivatives are
// minus the sums.
// Radial factors (12 doubles): g_0 .. g_3, their first, then their second
// derivatives by r. order 0, 1, 2 asks for values, first, second derivatives.
#pragma once

namespace qv {

// Peaked factor (r/r0)^(a r0) E(a (r - r0)) with its r-derivatives (sets 3
// doubles); 1 for a <= 0, 0 beyond rc.
void mm_fpe(double* out, int order, double r, double a, double r0, double rc);
// g_n = f(r) r^-n, n = 0..3, f the peaked factor (sets 12 doubles); 0 beyond rc.
void mm_fpe3(double* out, int order, double r, double a, double r0, double rc);
// g_n = r^-n, n = 0..3 (sets 12 doubles).
void mm_fcb0(double* out, int order, double r);
// Sets the pair block of e0 + k (r - r0)^2 / r.
void mm_feb1(double* out, const double* xa, const double* xb, int order, double e0, double k, double r0);
// Adds the pair block of (c0 + c1 z + c2 z^2) E(z), z = alpha r, cut at rc.
void mm_feb0(double* out, const double* xa, const double* xb, const double* c, int order, double alpha,
             double rc);
// Adds the pair block of c E(alpha r), cut at rc.
void mm_fe0b(double* out, const double* xa, const double* xb, int order, double c, double alpha, double rc);
// Sets the triple block of c0 P0 + c1 P1 + c2 P2 + c3 P3 of the cosine at xc.
void mm_fec1(double* out, const double* xa, const double* xb, const double* xc, const double* c, int order);
// As mm_fec1 with each arm's inverse powers damped by its peaked factor
// (mode 2) or plain (any other mode).
void mm_fec(double* out, const double* xa, const double* xb, const double* xc, const double* c, int modeA,
            double aA, double aB, double r0A, double r0B, double rcA, double rcB, int modeB, int order);

}  // namespace qv
