// Pair radial functions of the dd1 pair kernels: a smooth hinge of one
// variable and the two-eigenvalue forms of a mean and a half-gap, with first
// and second derivatives by order (<= 0 value, 1 first, >= 2 second; outputs
// value, first derivatives in input order, then second derivatives packed
// lower-triangle over the inputs). Parameters w, wa, az, ax > 0:
// k = az/w, kx = ax/wa, m = 1 + 2 w/wa, t = 1/(2 (w + wa) k),
// q = 1/((2 w + wa) k) - t.
#pragma once

namespace qv {

// g(k x)/((w + wa) k), g the smooth hinge fmax0: 1, 2 or 3 doubles.
void dm_ftb0(double* out, int order, double x, double w, double wa, double az);
// F = t P + q Q, G = t (P - Q), P = g(k (u + s)), Q = g(k (u - m s)),
// s = a(kx v)/kx with a the smooth absolute value flogexp: 1, 3 or 6 each.
void dm_ftb1(double* F, double* G, int order, double u, double v, double w, double wa, double az, double ax);
// R = F I - G (M - mean I)/h of the packed 2x2 block M (3) at u = c w - mean,
// v = h the half-gap: 3, 12 or 30 doubles (values; dR[k]/dM_i at 3 + 3i + k;
// second derivatives at 12 + 3 p + k, p = i(i+1)/2 + j).
void dm_ftb1m(double* R, const double* M, int order, double c, double w, double wa, double az, double ax);
// The values of the eigenvalues x0, x1 and the multiplier x2: F1 = Q/((2w +
// wa) k), G2 = (P - Q)/((w + wa) k): 1, 4 or 10 doubles each.
void dm_ftb1n(double* F1, double* G2, int order, double x0, double x1, double x2, double w, double wa, double az,
              double ax);
// dm_ftb1m's values through an explicit eigen-decomposition of M.
void dm_ftb1m_0(double* R, const double* M, double c, double w, double wa, double az, double ax);
// sqrt of dm_ftb0's value; az <= 0 the sharp form sqrt(x/(w + wa)).
void dm_frtb0(double* out, double x, double w, double wa, double az);
// The square roots of dm_ftb1n's two values (x0 <= x1); az <= 0 the sharp
// form with the gap.
void dm_frtb1(double* out1, double* out2, double x0, double x1, double x2, double w, double wa, double gap, double az,
              double ax);

}  // namespace qv
