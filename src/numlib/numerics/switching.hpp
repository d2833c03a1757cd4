// Smooth switching and damping functions of one variable x with their
// derivatives. out[0] = value, out[1 .. 3] = first to third derivative with
// respect to x, written up to the requested order (order <= 0: the value
// only; order >= 3: up to the highest order a routine supports).
#pragma once

namespace qv {

// S(x) = tanh(sqrt(3) x / (1 - x^2)) on (-1, 1), -1 below and 1 above; order <= 3.
void f01exp(double* out, int order, double x);
// The same S as (E1 - E2) / (E1 + E2), E1 = exp(sqrt(3)/(1-x)), E2 = exp(sqrt(3)/(1+x)).
void f01exp_0(double* out, int order, double x);
// exp(-x) switched smoothly to 0 on (xm - c, xm), c by flag (below); order <= 3.
// Returns 1 below the zone (plain exp(-x)), 0 inside it, -1 at and above xm.
int expz(double* out, int order, int flag, double x, double xm);
// W(t) = exp(-t (1 + q exp(-p/t) / (c - t))) for 0 < t < c (exp(-t) for
// t <= 0, 0 for t >= c), the switching factor of expz; order <= 3.
void wexpz(double* out, int order, double t, double c, double p, double q);
// P(x) = 1 - exp(-x) sum_{k<=n} x^k/k!, the regularised incomplete gamma
// function of order n+1; *e0 = exp(-x) when e0 is not null; order <= 3.
void exppn(double* out, double* e0, int n, int order, double x);
// P(x) of exppn alone.
double expp(int n, double x);
// P(x) with exp(-x) replaced by the switched expz; *zout receives the expz
// value and derivatives (up to order 2) when zout is not null; order <= 2.
// Stops with "exppnz!" inside the switching zone when x <= (n+1)/2.
void exppnz(double* out, double* zout, int n, int order, int flag, double x, double xm);
// F(x) = 1 / (1 + e^x); order <= 2.
void fexp1exp(double* out, int order, double x);
// Q(x) = 2x / (sqrt((x+1)^2 + y^2) + sqrt((1-x)^2 + y^2)), y fixed; order <= 2.
void f1sqrt(double* out, int order, double x, double y);
// arccos Q(x) for y != 0, arccos x for y == 0; order <= 2.
void f1acos(double* out, int order, double x, double y);
// G(x) = ln(e^x + e^-x - 1); order <= 2.
void flogexp(double* out, int order, double x);
// M(x) = x exp(-e^-x / x) for x > 0, 0 for x <= 0; order <= 2.
void fmax0(double* out, int order, double x);

// Finite-difference listings on standard output, one line per point.
void f01exp_test();                                                         // x = -1 (0.002) 1
void exppn_test(int n, double x);                                           // step 1e-4 x
void exppnz_tx(int n, int flag, double x, double xm);                       // step x 2^-16 (2^-24 for x <= 0)
void exppnz_tn(int nmax, int flag, int m, double s, double xs, double xm);  // n = 0 .. nmax, m + 1 points
void fexp1exp_test(int n, double a, double d);                              // x = i a / n, step d

}  // namespace qv
