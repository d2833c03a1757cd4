// Radial Gaussian integrals on one centre.
//
// S1r(k, x) = 4 pi int_0^inf r^k exp(-x r^2) dr = 2 pi Gamma((k+1)/2) x^-(k+1)/2.
// V2r(m, n, a, b): Coulomb interaction of r^2m exp(-a r^2) and
// r^2n exp(-b r^2). V2r(0, 0) = 2 pi^(5/2) / (a b sqrt(a+b)); higher m and n
// follow from V2r(m+1, n) = -dV2r(m, n)/da and V2r(m, n+1) = -dV2r(m, n)/db,
// which keep the form
//   V2r(m, n) = P_mn(b/a) / (a b sqrt(a+b)) (a / (b (a+b)))^n (a+b)^-m,
// P_mn a polynomial of degree m + n whose coefficients are tabulated.
// V2rL(l, a, b) = 2 pi^(5/2) (2l-1)!!/2^l (a+b)^-(l+1/2) / (a b).
// The tables are compile-time constants. Arguments beyond them stop.
//
// Tested by tests/molecule/molecule_basis/radial_integrals_test.cpp (given values, closed
// forms, the derivative relations and a quadrature of the double integral).
#include "molecule/molecule_basis/radial_integrals.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSqrtPi = 1.0 / std::numbers::inv_sqrtpi;
constexpr double kTwoPi52 = 2.0 * kPi * kPi * kSqrtPi;  // 2 pi^(5/2)

// 2 pi Gamma((k+1)/2), k = 0 .. 21, from Gamma(1/2) = sqrt(pi), Gamma(1) = 1
// and Gamma(x + 1) = x Gamma(x).
constexpr std::array<double, kS1rMax + 1> make_s1r_table() {
  std::array<double, kS1rMax + 1> t{};
  t[0] = 2.0 * kPi * kSqrtPi;
  t[1] = 2.0 * kPi;
  for (int k = 2; k <= kS1rMax; ++k) t[k] = t[k - 2] * 0.5 * (k - 1);
  return t;
}
constexpr auto kS1r = make_s1r_table();

constexpr int kV2rTerms = 2 * kV2rMax + 1;
using V2rTable = std::array<std::array<std::array<double, kV2rTerms>, kV2rMax + 1>, kV2rMax + 1>;

// C[n][m][i], i = 0 .. m + n: the coefficients of P_mn in powers of b/a,
// highest power first.
constexpr V2rTable make_v2r_table() {
  V2rTable c{};
  c[0][0][0] = kTwoPi52;
  for (int m = 0; m < kV2rMax; ++m) {  // -d/da at n = 0
    const auto& p = c[0][m];
    auto& q = c[0][m + 1];
    q[0] = (m + 1) * p[0];
    for (int i = 1; i <= m; ++i) q[i] = (2 * m + 2.5 - i) * p[i - 1] + (m + 1 - i) * p[i];
    q[m + 1] = (m + 1.5) * p[m];
  }
  for (int n = 0; n < kV2rMax; ++n) {  // -d/db for every m
    for (int m = 0; m <= kV2rMax; ++m) {
      const auto& p = c[n][m];
      auto& q = c[n + 1][m];
      q[0] = (n + 1.5) * p[0];
      for (int i = 1; i <= m + n; ++i) q[i] = (i - m) * p[i - 1] + (n + i + 1.5) * p[i];
      q[m + n + 1] = (n + 1) * p[m + n];
    }
  }
  return c;
}
constexpr V2rTable kV2r = make_v2r_table();

}  // namespace

double S1r(int k, double x) {
  if (k < 0) return 0.0;
  if (k > kS1rMax) stopf("\n S1r: power %d beyond %d\n", k, kS1rMax);
  return kS1r[k] / std::pow(x, 0.5 * (k + 1));
}

double V2r(int m, int n, double a, double b) {
  if (m < 0 || n < 0) return 0.0;
  if (m > kV2rMax || n > kV2rMax) stopf("\n V2r: powers %d, %d beyond %d\n", m, n, kV2rMax);
  const auto& p = kV2r[n][m];
  const double t = b / a;
  double sum = p[0];
  for (int i = 1; i <= m + n; ++i) sum = sum * t + p[i];
  const double s = a + b;
  const double fn = a / (b * s);
  double v = sum / (a * b * std::sqrt(s));
  for (int k = 0; k < n; ++k) v *= fn;
  for (int k = 0; k < m; ++k) v /= s;
  return v;
}

double V2rL(int l, double a, double b) {
  if (l < 0 || l > kV2rLMax) stopf("\n V2rL: angular momentum %d outside 0..%d\n", l, kV2rLMax);
  const double s = a + b;
  double f = 1.0 / std::sqrt(s);
  for (int j = 1; j <= l; ++j) f *= (j - 0.5) / s;
  return kTwoPi52 * f / (a * b);
}

}  // namespace qv
