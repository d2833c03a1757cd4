// Boys function F_n(T) = integral_0^1 u^(2n) exp(-T u^2) du, T >= 0, and the
// scaled auxiliary sequence of the Coulomb operator built from it.
#pragma once
#include <cstdint>

namespace qv {

constexpr int kBoysMaxOrder = 40;  // highest order n of every table and sequence
constexpr int kBoysOrders = kBoysMaxOrder + 1;

// The interpolation table of Fint: 35 intervals [0.1 k^2, 0.1 (k+1)^2]
// (0 <= T <= 122.5), Chebyshev-fitted polynomials of degree 12 in T - xo[k].
constexpr int kBoysIntervals = 35;
constexpr int kBoysDegree = 12;
constexpr double kBoysScale = 0.1;

// F[n] = e sqrt(c) (-2c)^n F_n(b c) for n = 0..m, 0 <= m <= 40, b c >= 0:
// with b the squared distance of two charge distributions and c their
// reduced exponent, G_n = 2^n (d/db)^n G_0. Writes F[0..m] only. Builds the
// table on its first call.
void Fint(double* F, int m, double b, double c, double e);

// Fint of n independent arguments: F + i ld receives what Fint(F + i ld, m,
// b[i], c[i], e[i]) writes, bit for bit (the same operations in the same
// order for each), evaluated four at a time so that their chains of
// dependent steps overlap.
void Fint_lanes(double* F, int64_t ld, int m, const double* b, const double* c, const double* e, int n);

// F[i] = F_i(x) for i = 0..n, unscaled, by the convergent series
// (x < 200) or the asymptotic form, with downward recursion.
void Fsum(double* F, int n, double x);

// Interpolation table: xo[nint] interval midpoints, C[nint * 41 * (deg+1)]
// with the coefficient of (T - xo[k])^p in the polynomial of order n at
// k 41 (deg+1) + n (deg+1) + p, isqrt[nint^2] = trunc(sqrt(i)).
// 1 <= deg <= 15, dx > 0; interval k is [dx k^2, dx (k+1)^2].
void Ftab(double* xo, double* C, int32_t* isqrt, int nint, int deg, double dx);

}  // namespace qv
