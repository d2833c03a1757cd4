// Constants and index helpers many unit tests use. The unit-test programs are
// compiled several files to a translation unit, so a file takes these with a
// using-declaration instead of defining its own copy.
#pragma once
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>

namespace qv_test {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The speed of light in atomic units that the basis library's relativistic
// sets were made with.
constexpr double kC = 137.0359895;

// Position of (r, t) in a lower triangle packed by rows, either order.
// Overlap and Coulomb self-metric of two normalised-radial Gaussians r^l e^(-a r^2),
// r^l e^(-b r^2) of angular momentum l: 2 pi Gamma(l+3/2) (a+b)^-(l+3/2) and
// 2 pi^(5/2) (2l-1)!!/2^l (a+b)^-(l+1/2) / (a b).
inline double overlap(int l, double a, double b) { return 2.0 * kPi * std::tgamma(l + 1.5) * std::pow(a + b, -(l + 1.5)); }
inline double coulomb(int l, double a, double b) {
  double dfact = 1.0;
  for (int k = 1; k <= l; ++k) dfact *= 2 * k - 1;
  return 2.0 * std::pow(kPi, 2.5) * dfact / std::pow(2.0, l) * std::pow(a + b, -(l + 0.5)) / (a * b);
}

inline int64_t pk(int64_t r, int64_t t) { return r >= t ? r * (r + 1) / 2 + t : t * (t + 1) / 2 + r; }
// Number of elements of a packed triangle of order n.
inline int64_t tri(int64_t n) { return n * (n + 1) / 2; }
inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

inline double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// out = x M for a 3 x 3 matrix M stored by rows.
inline void times3(double* out, const double* x, const double* M) {
  for (int j = 0; j < 3; ++j) out[j] = x[0] * M[j] + x[1] * M[3 + j] + x[2] * M[6 + j];
}
// Determinant of a 3 x 3 matrix stored by rows.
inline double det3(const double* A) {
  return A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) + A[2] * (A[3] * A[7] - A[4] * A[6]);
}

}  // namespace qv_test
