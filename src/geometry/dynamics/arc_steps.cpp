// Circular-arc steps with displacement limits (see arc_steps.hpp).
//
// Atom i moves |x_i(s)|^2 = sin^2(ks)/k^2 |v_i|^2 + 2 sin(ks)(1 - cos ks)/k^3
// (v_i.g_i) + (1 - cos ks)^2/k^4 |g_i|^2; the largest step keeps every atom
// within L. On a curved arc (k > 2^-12) that is a trigonometric equation in
// phi = ks (tsc4); on a nearly straight one its expansion to fourth order in s
// (tsc4a). Both are quartics solved in closed form: Ferrari's method with the
// resolvent cubic by Cardano's formula (one real root) or the trigonometric
// method, largest root (three).
// Tests: tests/geometry/dynamics/arc_steps_test.cpp.
#include "geometry/dynamics/arc_steps.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numlib/numerics/points.hpp"

namespace qv {

namespace {

constexpr double kStraight = 0x1p-40;      // curvature below which the arc is a line
constexpr double kNearlyStraight = 0x1p-12;
constexpr double kRootCheck = 0x1p-25;     // residual of the unsquared tsc4 equation
constexpr double kFast = 0x1p-10;          // tsc4a's expansion about 1/sqrt(a)
constexpr double kPolishReach = 1e-6;      // largest move of a polished tsc4 root
constexpr double kPi = std::numbers::pi;

// Largest real root of t^3 + A t^2 + B t + C.
double largest_cubic_root(double A, double B, double C) {
  const double P = B - A * A / 3.0;
  const double Q = 2.0 * A * A * A / 27.0 - A * B / 3.0 + C;
  const double D = 0.25 * Q * Q + P * P * P / 27.0;
  double t;
  if (D > 0.0) {
    const double r = std::sqrt(D);
    t = std::cbrt(-0.5 * Q + r) + std::cbrt(-0.5 * Q - r);
  } else if (P < 0.0) {
    const double x = std::clamp(1.5 * Q / P * std::sqrt(-3.0 / P), -1.0, 1.0);
    t = 2.0 * std::sqrt(-P / 3.0) * std::cos(std::acos(x) / 3.0);
  } else {
    t = std::cbrt(-Q);  // P = 0 and D = 0
  }
  return t - A / 3.0;
}

// Real roots of x^2 + p x + q into r; a slightly negative discriminant (a
// double root blurred by rounding) counts as zero: the callers check every
// root against their own equation.
int quadratic_roots(double* r, double p, double q) {
  double d = 0.25 * p * p - q;
  if (d < 0.0) {
    if (d < -1e-7 * (0.25 * p * p + std::fabs(q))) return 0;
    d = 0.0;
  }
  const double s = std::sqrt(d);
  r[0] = -0.5 * p - s;
  r[1] = -0.5 * p + s;
  return 2;
}

// Real roots of c4 x^4 + c3 x^3 + c2 x^2 + c1 x + c0 (c4 != 0) into r (up to 4).
int quartic_roots(double* r, double c4, double c3, double c2, double c1, double c0) {
  const double a3 = c3 / c4, a2 = c2 / c4, a1 = c1 / c4, a0 = c0 / c4;
  // x = y - a3/4: y^4 + p y^2 + q y + s.
  const double sh = 0.25 * a3;
  const double p = a2 - 6.0 * sh * sh;
  const double q = a1 - 2.0 * a2 * sh + 8.0 * sh * sh * sh;
  const double s = a0 - a1 * sh + a2 * sh * sh - 3.0 * sh * sh * sh * sh;
  int count = 0;
  double y[4];
  // (y^2 + p/2 + m)^2 = 2m (y - q/(4m))^2 for the resolvent root m > 0 of
  // m^3 + p m^2 + (p^2/4 - s) m - q^2/8.
  const double m = largest_cubic_root(p, 0.25 * p * p - s, -0.125 * q * q);
  // A resolvent root at (or rounded to) zero leaves q = 0: the biquadratic.
  if (m > 1e-14 * (std::fabs(p) + std::sqrt(std::fabs(s)))) {
    const double w = std::sqrt(2.0 * m);
    const double e = q / (2.0 * w);
    count += quadratic_roots(y + count, w, 0.5 * p + m - e);
    count += quadratic_roots(y + count, -w, 0.5 * p + m + e);
  } else {
    // Biquadratic: y^2 = z with z^2 + p z + s = 0.
    double z[2];
    const int nz = quadratic_roots(z, p, s);
    for (int i = 0; i < nz; ++i) {
      if (z[i] < 0.0) continue;
      y[count++] = -std::sqrt(z[i]);
      y[count++] = std::sqrt(z[i]);
    }
  }
  for (int i = 0; i < count; ++i) r[i] = y[i] - sh;
  return count;
}

// Real roots of a polynomial of degree at most 4 (coefficients c[0..4],
// constant first), lowering the degree while the leading coefficient is 0.
int closed_form_roots(double* r, const double* c) {
  if (c[4] != 0.0) return quartic_roots(r, c[4], c[3], c[2], c[1], c[0]);
  if (c[3] != 0.0) {
    // Depressed cubic with the largest root, then the quadratic left.
    const double A = c[2] / c[3], B = c[1] / c[3], C = c[0] / c[3];
    const double t = largest_cubic_root(A, B, C);
    r[0] = t;
    return 1 + quadratic_roots(r + 1, A + t, B + t * (A + t));
  }
  if (c[2] != 0.0) return quadratic_roots(r, c[1] / c[2], c[0] / c[2]);
  if (c[1] != 0.0) {
    r[0] = -c[0] / c[1];
    return 1;
  }
  return 0;
}

// The closed form loses digits to cancellation; two Newton steps on the
// polynomial itself restore them where they lower the residual.
int polynomial_roots(double* r, const double* c) {
  const int count = closed_form_roots(r, c);
  auto value = [c](double x, double* slope) {
    *slope = ((4.0 * c[4] * x + 3.0 * c[3]) * x + 2.0 * c[2]) * x + c[1];
    return (((c[4] * x + c[3]) * x + c[2]) * x + c[1]) * x + c[0];
  };
  for (int i = 0; i < count; ++i) {
    for (int it = 0; it < 2; ++it) {
      double d;
      const double f = value(r[i], &d);
      if (d == 0.0) break;
      const double next = r[i] - f / d;
      double dn;
      if (std::fabs(value(next, &dn)) >= std::fabs(f)) break;
      r[i] = next;
    }
  }
  return count;
}

}  // namespace

double tsc4(double a, double b, double c) {
  if (a + c <= 0.25) return kPi;
  // u = sin^2(phi/2): 4(c - a) u^2 + 4a u + 8b u sqrt(u (1 - u)) = 1, squared:
  // (P^2 + 64 b^2) u^4 + (2 P Q - 64 b^2) u^3 + (Q^2 - 2P) u^2 - 2Q u + 1 = 0
  // with P = 4(c - a), Q = 4a.
  const double P = 4.0 * (c - a), Q = 4.0 * a, B2 = 64.0 * b * b;
  const double coef[5] = {1.0, -2.0 * Q, Q * Q - 2.0 * P, 2.0 * P * Q - B2, P * P + B2};
  double u[4];
  const int nu = polynomial_roots(u, coef);
  double phi = kPi;
  // Squaring doubles the roots where the two branches of the root meet, and
  // a double root comes out of the closed form with half the digits: Newton
  // steps on the unsquared equation, whose root is simple, restore them. A
  // root of the other branch would be pulled far away: those keep their place
  // and fail the check.
  auto unsquared = [&](double x, double* slope) {
    const double w = std::sqrt(x * (1.0 - x));
    *slope = 8.0 * (c - a) * x + 4.0 * a + 8.0 * b * (w + x * (1.0 - 2.0 * x) / (2.0 * w));
    return 4.0 * (c - a) * x * x + 4.0 * a * x + 8.0 * b * x * w - 1.0;
  };
  for (int i = 0; i < nu; ++i) {
    if (!(u[i] > 0.0 && u[i] <= 1.0)) continue;
    double x = u[i];
    for (int it = 0; it < 4 && x < 1.0; ++it) {
      double d, dn;
      const double f = unsquared(x, &d);
      const double next = d != 0.0 ? x - f / d : x;
      if (!(next > 0.0 && next < 1.0) || std::fabs(unsquared(next, &dn)) >= std::fabs(f)) break;
      x = next;
    }
    if (std::fabs(x - u[i]) <= kPolishReach) u[i] = x;
    const double root = std::sqrt(u[i] * (1.0 - u[i]));
    if (std::fabs((4.0 * (a - c) * u[i] - 4.0 * a - 8.0 * b * root) * u[i] + 1.0) > kRootCheck) continue;
    phi = std::min(phi, 2.0 * std::asin(std::sqrt(u[i])));
  }
  return phi;
}

double tsc4a(double a, double b, double c) {
  if (a <= 0.0 && c <= 0.0) return 0.0;
  if (a * std::sqrt(a) * kFast >= std::fabs(b) && std::fabs(c) <= kFast * a * a) {
    const double g = 1.0 / std::sqrt(a);
    const double h = b * g * g * g, l = c * g * g * g * g;
    return g / (1.0 + 0.5 * (h + l) - h * ((0.375 - 0.5 * h) * h + l) - 0.625 * l * l);
  }
  // s = sigma t keeps the coefficients of order one.
  const double sigma = std::pow(4.0 * std::fabs(c) + a * a, -0.25);
  const double coef[5] = {-1.0, 0.0, a * sigma * sigma, b * sigma * sigma * sigma, c * sigma * sigma * sigma * sigma};
  double t[4];
  const int nt = polynomial_roots(t, coef);
  double s = 0.0;
  for (int i = 0; i < nt; ++i)
    if (t[i] > 0.0 && (s == 0.0 || sigma * t[i] < s)) s = sigma * t[i];
  return s;
}

void scmax(double* s, const double* v, const double* g, int n, double k, double L, double amax) {
  const int atoms = n / 3;
  const double L2 = L * L;
  if (k <= kStraight) {
    double vmax = 0.0;
    for (int i = 0; i < atoms; ++i) vmax = std::max(vmax, std::sqrt(r3dot(v + 3 * i, v + 3 * i)));
    *s = L / vmax;
    return;
  }
  if (k <= kNearlyStraight) {
    double step = amax / k;
    for (int i = 0; i < atoms; ++i) {
      const double vv = r3dot(v + 3 * i, v + 3 * i), vg = r3dot(v + 3 * i, g + 3 * i),
                   gg = r3dot(g + 3 * i, g + 3 * i);
      const double u = tsc4a(vv / L2, vg / L2, gg / (4.0 * L2) - k * k * vv / (3.0 * L2));
      if (u > 0.0) step = std::min(step, u);
    }
    *s = step;
    return;
  }
  double phi = amax;
  const double k2 = k * k;
  for (int i = 0; i < atoms; ++i) {
    const double vv = r3dot(v + 3 * i, v + 3 * i), vg = r3dot(v + 3 * i, g + 3 * i),
                 gg = r3dot(g + 3 * i, g + 3 * i);
    phi = std::min(phi, tsc4(vv / (k2 * L2), vg / (k2 * k * L2), gg / (k2 * k2 * L2)));
  }
  *s = phi / k;
}

void circ_st(double* x, const double* v, double* g, const double* gref, double* len, double* ang, double L,
             double amax, double* curv, int n, int mode) {
  double vg = 0.0;
  for (int i = 0; i < n; ++i) vg += v[i] * g[i];
  double k2 = 0.0;
  for (int i = 0; i < n; ++i) {
    g[i] -= vg * v[i];
    k2 += g[i] * g[i];
  }
  const double k = std::sqrt(k2);
  if (curv != nullptr) *curv = k;
  const bool straight = k <= kStraight;
  if (ang != nullptr) {
    double vr = 0.0;
    for (int i = 0; i < n; ++i) vr += v[i] * gref[i];
    *ang = straight ? vr : std::asin(std::clamp(k * vr, -1.0, 1.0)) / k;
  }
  double s;
  if (mode > 0) {
    scmax(&s, v, g, n, k, L, amax);
  } else if (mode == 0 && !straight) {
    // No chord is longer than the diameter 2/k: beyond it the half circle.
    s = 2.0 / k * std::asin(std::min(1.0, 0.5 * k * L));
  } else {
    s = L;
  }
  if (straight) {
    for (int i = 0; i < n; ++i) x[i] = s * v[i];
  } else {
    const double t = std::sin(0.5 * k * s) / k;
    const double tv = std::sin(k * s) / k, tg = 2.0 * t * t;
    for (int i = 0; i < n; ++i) x[i] = tv * v[i] + tg * g[i];
  }
  if (len != nullptr) *len = s;
}

}  // namespace qv
