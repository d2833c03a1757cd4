// Radial Gaussian integrals on one centre, in closed form (bohr units):
// moments for the normalisation of basis and fit functions, and Coulomb
// integrals of spherical charge distributions for the atomic matrices.
// An argument beyond the tables prints one line and stops.
#pragma once

namespace qv {

inline constexpr int kS1rMax = 21;  // highest power k of S1r
inline constexpr int kV2rMax = 10;  // highest m, n of V2r
inline constexpr int kV2rLMax = 9;  // highest l of V2rL

// 4 pi int_0^inf r^k exp(-x r^2) dr = 2 pi Gamma((k+1)/2) x^(-(k+1)/2);
// 0 for k < 0. So int r^j exp(-x r^2) d3r = S1r(j + 2, x).
double S1r(int k, double x);
// int int r1^2m r2^2n exp(-a r1^2 - b r2^2) / max(r1, r2) d3r1 d3r2;
// 0 when m or n is negative.
double V2r(int m, int n, double a, double b);
// Coulomb self-metric of fit functions of angular momentum l:
// 2 pi^(5/2) (2l-1)!! / 2^l (a+b)^-(l+1/2) / (a b).
double V2rL(int l, double a, double b);

}  // namespace qv
