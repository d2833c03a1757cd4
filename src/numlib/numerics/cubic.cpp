// Real roots of cubic equations in closed form.
//
// rcubic shifts a3 x^3 + a2 x^2 + a1 x + a0 = 0 by x = y - f, f = a2/(3 a3),
// to the depressed form y^3 + p y + q = 0, which r0cubic solves:
//   p > 0      one root, Cardano's formula rewritten as a quotient of a sum
//              of positive terms (no difference of nearly equal cube roots);
//   p ~ 0      y = cbrt(-q);
//   p < 0      three roots by the trigonometric form when (q/2)^2 < (-p/3)^3,
//              else one root from Cardano's formula with the cube roots added.
// Tested by tests/numlib/numerics/cubic_test.cpp (closed-form cases, cubics built from
// known roots, residuals over coefficient scales).
#include "numlib/numerics/cubic.hpp"

#include <cmath>
#include <cstdio>

namespace qv {

namespace {

// |p| below this counts as zero: y = cbrt(-q).
constexpr double kTiny = 0x1p-320;
constexpr double kTwoPiThird = 2.0943951023931953;

}  // namespace

int rcubic(double* roots, double a0, double a1, double a2, double a3) {
  const double f = a2 / (3.0 * a3);
  const double b = a2 / a3;
  const double c = a1 / a3;
  const double p = c - b * f;
  const double q = a0 / a3 - (c - 2.0 * f * f) * f;
  const int n = r0cubic(roots, p, q);
  for (int k = 0; k < n; ++k) roots[k] -= f;
  return n;
}

int r0cubic(double* roots, double p, double q) {
  if (p >= kTiny) {
    const double p3 = p / 3.0;
    const double h = 0.5 * q;
    const double g = std::cbrt(std::fabs(h) + std::sqrt(h * h + p3 * p3 * p3));
    const double g2 = g * g;
    roots[0] = -q / (p3 + g2 + p3 * p3 / g2);
    return 1;
  }
  if (p > -kTiny) {
    roots[0] = std::cbrt(-q);
    return 1;
  }
  const double a = -0.5 * q;
  const double m = -p / 3.0;
  const double m3 = m * m * m;
  if (a * a < m3) {
    const double sm = std::sqrt(m);
    const double theta = std::acos(a / (m * sm)) / 3.0;
    roots[0] = 2.0 * sm * std::cos(theta);
    roots[1] = 2.0 * sm * std::cos(theta - kTwoPiThird);
    roots[2] = 2.0 * sm * std::cos(theta + kTwoPiThird);
    return 3;
  }
  const double g = std::cbrt(std::sqrt(a * a - m3) + std::fabs(a));
  const double y = m / g + g;
  roots[0] = q < 0.0 ? y : -y;
  return 1;
}

void cubic_test(int elo, int qlo, int ehi, int qhi, int mode) {
  for (int ea = elo; ea <= ehi; ++ea) {
    const double p = mode != 0 ? -std::ldexp(1.0, ea) : std::ldexp(1.0, ea);
    std::printf("p=%a\n", p);
    double fmax = 0.0;
    double emax = 0.0;
    for (int eb = qlo; eb <= qhi; ++eb) {
      double q = mode < 0 ? -std::ldexp(1.0, eb) : std::ldexp(1.0, eb);
      // Just outside the three-root region: (q/2)^2 = (2^b + 1)^2 (-p/3)^3.
      if (mode > 1) q = -2.0 * (std::ldexp(1.0, eb) + 1.0) * std::pow(-p / 3.0, 1.5);
      double roots[3];
      const int n = r0cubic(roots, p, q);
      for (int k = 0; k < n; ++k) {
        const double x = roots[k];
        const double r = x * x * x + p * x + q;
        const double d = -r / (3.0 * x * x + p);
        const double x1 = x + d;
        const double e = x1 * x1 * x1 + p * x1 + q;
        std::printf("q=%a k=%d x=%a f=%a d=%a e=%a\n", q, k + 1, x, r, d, e);
        fmax = std::fmax(fmax, std::fabs(r));
        emax = std::fmax(emax, std::fabs(e));
      }
    }
    std::printf(" p=%a fmax=%a emax=%a\n", p, fmax, emax);
  }
}

}  // namespace qv
