// One-dimensional Hermite expansion coefficients of a Gaussian pair.
#pragma once

namespace qv {

// Hermite coefficient table of one Cartesian direction: element (t, i, j) at
// t + kHermRow i + kHermBlock j, t the Hermite order, i the power of (x - A),
// j the power of (x - B). Row (i, j) holds t = 0 .. i + j and then four zeros.
// The centre-derivative tables use the same layout.
constexpr int kHermMaxPower = 22;                             // highest i and j
constexpr int kHermRow = 46;                                  // entries per row (t = 0 .. 45)
constexpr int kHermBlock = kHermRow * (kHermMaxPower + 1);    // 1058
constexpr int kHermTable = kHermBlock * (kHermMaxPower + 1);  // 24334 doubles
constexpr int kHermZeros = 4;                                 // zeros after the last order of a row

// Fills the rows i <= li, j <= lj of E with the coefficients E(t, i, j) of
// (x - A)^i (x - B)^j exp(-a (x - A)^2 - b (x - B)^2)
//   = exp(-mu (A - B)^2) sum_t E(t, i, j) (d/dP)^t exp(-p (x - P)^2),
// p = a + b, P = (aA + bB)/p, mu = ab/p. XA = A - P, XB = B - P (bohr),
// p in bohr^-2. Needs p > 0, 0 <= li, lj <= 22, li + lj <= 41.
void xxcoef(double* E, int li, int lj, double XA, double XB, double p);

}  // namespace qv
