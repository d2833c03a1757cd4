// Damped multipole pair interaction: the bare solid-harmonic interaction
// block T(R) of orders la, lb (mm_v0ll, R = RA - RB) times a radial factor
// F(r) chosen by a radial type, with derivatives in R.
#pragma once

namespace qv {

// V: 1, 4 or 10 blocks (d = 0, 1, 2) of (2la+1)(2lb+1) doubles: the value,
// d/dX, d/dY, d/dZ, then XX, XY, YY, XZ, YZ, ZZ. par: alpha, beta, gamma as
// the type reads them; cut <= 0 none. Types 0, 1, 2, 3, 5.
void mm0_vpll(double* V, const double* RA, const double* RB, const double* par, int type, int la, double cut, int lb,
              int d);
// The radial record of F for the total order L: F, then its gradient and
// packed Hessian in R as far as d asks (1, 4 or 10 doubles).
void mm_pvr(double* F, const double* R, const double* par, int type, int L, int d, double cut);
// f_k(r) = (a r/k)^k exp(k - a r) (exp(-a r) for k = 0) and its r-derivatives
// up to d (1 to 3 doubles).
void mm_fer(double* g, int k, int d, double r, double a);
// p_k(r) = r^k (r/c)^(b c) exp(-b (r - c)), the exponential switched to 0 at
// e > 0; r-derivatives up to d.
void mm_fpr(double* g, int k, int d, double r, double c, double b, double e);

}  // namespace qv
