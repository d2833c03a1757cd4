// Auxiliary sequences G_i = 2^i (d/ds)^i G_0 (s the squared distance of two
// Gaussian charge distributions) of the attenuated Coulomb operator and of
// the damped inverse power, in the form Fint gives for 1/r.
#pragma once

namespace qv {

// F[i] = e1 sqrt(c) (-2c)^i F_i(b c) + e2 sqrt(c') (-2c')^i F_i(b c'),
// c' = c d/(c + d), i = 0 .. n, 0 <= n <= 40: e1 times the sequence of 1/r
// plus e2 times that of erf(sqrt(d) r)/r. b in bohr^2, c and d in bohr^-2.
void F2int(double* F, int n, double b, double c, double d, double e1, double e2);

// out[0] = integral_0^inf t^(3/2) (v t)^i v^k exp(-v (1 + A t)) dv,
// t = B/(B + v); i, k >= 0, A >= 0, B > 0. Trapezoidal rule after an
// exponential substitution, halving the step until converged.
void F6sum1(double* out, int i, int k, double A, double B);

// F[i] = f (-2e)^i F6sum1(i, k, b e, c) for i = 0 .. n (n < 0 writes
// nothing). With b = R^2, c = alpha x, e = 1/x: f k! times the average of
// (1 + r^2/x)^-(k+1) over the normalised Gaussian charge of exponent alpha
// at distance R, and its scaled derivatives in R^2.
void F6int(double* F, int n, int k, double b, double c, double e, double f);

}  // namespace qv
