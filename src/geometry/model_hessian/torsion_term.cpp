// The four-atom torsion term as a short Fourier series in the dihedral angle
// weighted by powers of the bond-angle sines, written with dot and cross
// products only: with s = sin(theta_k) sin(theta_l), F = r1 r2 r0^2 s cos phi
// and 2F^2 - G and F (4F^2 - 3G) give s^2 cos 2 phi and s^3 cos 3 phi times
// powers of D = r1 r2 r0^2; only bond lengths divide, so the term is smooth
// when a bond angle becomes straight (only C0 remains there).
// Derivatives: the value is carried through second-order forward-mode
// derivatives with respect to the nine components of d1, d2, d0 (a value, 9
// partials and the 45 second partials), the radial factors entering through
// their first and second derivatives in r; then the atom blocks follow from
// d1 = xi - xk, d2 = xj - xl, d0 = xk - xl.
//
// Tests: tests/geometry/model_hessian/torsion_term_test.cpp (the reference
// point, central differences of value and gradient, rigid translation, the
// straight and cut-off cases).
#include "geometry/model_hessian/torsion_term.hpp"

#include <cmath>

#include "models/mm/mm0_data/mm0_data.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr int kN = 9;                      // d1 (0-2), d2 (3-5), d0 (6-8)
constexpr int kP = packed_size(kN);      // packed second partials

// A value with its first and second partials with respect to the nine components.
struct Jet {
  double v;
  double g[kN];
  double h[kP];
};

Jet constant(double c) {
  Jet r{};
  r.v = c;
  return r;
}

Jet variable(double value, int k) {
  Jet r{};
  r.v = value;
  r.g[k] = 1.0;
  return r;
}

Jet operator+(const Jet& a, const Jet& b) {
  Jet r;
  r.v = a.v + b.v;
  for (int k = 0; k < kN; ++k) r.g[k] = a.g[k] + b.g[k];
  for (int k = 0; k < kP; ++k) r.h[k] = a.h[k] + b.h[k];
  return r;
}

Jet operator-(const Jet& a, const Jet& b) {
  Jet r;
  r.v = a.v - b.v;
  for (int k = 0; k < kN; ++k) r.g[k] = a.g[k] - b.g[k];
  for (int k = 0; k < kP; ++k) r.h[k] = a.h[k] - b.h[k];
  return r;
}

Jet operator*(const Jet& a, double s) {
  Jet r;
  r.v = a.v * s;
  for (int k = 0; k < kN; ++k) r.g[k] = a.g[k] * s;
  for (int k = 0; k < kP; ++k) r.h[k] = a.h[k] * s;
  return r;
}

Jet operator*(const Jet& a, const Jet& b) {
  Jet r;
  r.v = a.v * b.v;
  for (int k = 0; k < kN; ++k) r.g[k] = a.g[k] * b.v + a.v * b.g[k];
  int k = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q, ++k)
      r.h[k] = a.h[k] * b.v + a.v * b.h[k] + a.g[p] * b.g[q] + a.g[q] * b.g[p];
  return r;
}

// f(x) for a function with value f0 and derivatives f1, f2 at x.v.
Jet compose(const Jet& x, double f0, double f1, double f2) {
  Jet r;
  r.v = f0;
  for (int k = 0; k < kN; ++k) r.g[k] = f1 * x.g[k];
  int k = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q, ++k) r.h[k] = f1 * x.h[k] + f2 * x.g[p] * x.g[q];
  return r;
}

Jet reciprocal(const Jet& x) {
  const double i = 1.0 / x.v;
  return compose(x, i, -i * i, 2 * i * i * i);
}

Jet root(const Jet& x) {
  const double s = std::sqrt(x.v);
  return compose(x, s, 0.5 / s, -0.25 / (s * x.v));
}

struct Vec {
  Jet c[3];
};

Jet dot(const Vec& a, const Vec& b) { return a.c[0] * b.c[0] + a.c[1] * b.c[1] + a.c[2] * b.c[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {{a.c[1] * b.c[2] - a.c[2] * b.c[1], a.c[2] * b.c[0] - a.c[0] * b.c[2], a.c[0] * b.c[1] - a.c[1] * b.c[0]}};
}

// Radial factor of a bond length r through mm0_fpe0.
Jet radial(const Jet& r, double b, double c, double e, int order) {
  double f = 0, f1 = 0, f2 = 0;
  mm0_fpe0(&f, order >= 1 ? &f1 : nullptr, order >= 2 ? &f2 : nullptr, r.v, b, c, e);
  return compose(r, f, f1, f2);
}

// The value alone, in plain doubles.
double value_only(double b1, double b2, double b0, double c1, double c2, double c0, double e1, double e2,
                  const double* xi, const double* xj, const double* xk, const double* xl, const double* u, double e0) {
  double d1[3], d2[3], d0[3];
  for (int s = 0; s < 3; ++s) d1[s] = xi[s] - xk[s], d2[s] = xj[s] - xl[s], d0[s] = xk[s] - xl[s];
  auto dot3 = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  const double r1 = std::sqrt(dot3(d1, d1)), r2 = std::sqrt(dot3(d2, d2)), r0 = std::sqrt(dot3(d0, d0));
  double f1, f2, f0;
  mm0_fpe0(&f1, nullptr, nullptr, r1, b1, c1, e1);
  mm0_fpe0(&f2, nullptr, nullptr, r2, b2, c2, e2);
  mm0_fpe0(&f0, nullptr, nullptr, r0, b0, c0, e0);
  const double p[3] = {d1[1] * d0[2] - d1[2] * d0[1], d1[2] * d0[0] - d1[0] * d0[2], d1[0] * d0[1] - d1[1] * d0[0]};
  const double q[3] = {d2[1] * d0[2] - d2[2] * d0[1], d2[2] * d0[0] - d2[0] * d0[2], d2[0] * d0[1] - d2[1] * d0[0]};
  const double F = dot3(p, q), G = dot3(p, p) * dot3(q, q), invD = 1.0 / (r1 * r2 * r0 * r0);
  const double lambda = b0 > 0 ? b0 : 1.0;
  double C[4];
  for (int n = 0; n < 4; ++n) C[n] = u[n] + r0 * (lambda * u[n + 4]);
  return f0 * f1 * f2 *
         (C[0] + C[1] * F * invD + C[2] * (2 * F * F - G) * invD * invD + C[3] * F * (4 * F * F - 3 * G) * invD * invD * invD);
}

}  // namespace

void mm_fiklj(double* E, double* gi, double* gj, double* gk, double* gl, double* Hii, double b1, double b2, double b0,
              double c1, double c2, double c0, double e1, double e2, double* Hij, double* Hjj, double* Hik,
              double* Hjk, double* Hkk, double* Hil, double* Hjl, double* Hkl, double* Hll, const double* xi,
              const double* xj, const double* xk, const double* xl, const double* u, double e0) {
  const int order = gi == nullptr ? 0 : (Hii == nullptr ? 1 : 2);
  if (order == 0) {
    *E = value_only(b1, b2, b0, c1, c2, c0, e1, e2, xi, xj, xk, xl, u, e0);
    return;
  }
  Vec d1, d2, d0;
  for (int s = 0; s < 3; ++s) {
    d1.c[s] = variable(xi[s] - xk[s], s);
    d2.c[s] = variable(xj[s] - xl[s], 3 + s);
    d0.c[s] = variable(xk[s] - xl[s], 6 + s);
  }
  const Jet r1 = root(dot(d1, d1)), r2 = root(dot(d2, d2)), r0 = root(dot(d0, d0));
  const Jet f = radial(r1, b1, c1, e1, order) * radial(r2, b2, c2, e2, order) * radial(r0, b0, c0, e0, order);
  const Vec p = cross(d1, d0), q = cross(d2, d0);
  const Jet F = dot(p, q);
  const Jet G = dot(p, p) * dot(q, q);
  const Jet invD = reciprocal(r1 * r2 * r0 * r0);
  const double lambda = b0 > 0 ? b0 : 1.0;
  Jet C[4];
  for (int n = 0; n < 4; ++n) C[n] = constant(u[n]) + r0 * (lambda * u[n + 4]);
  const Jet c1t = F * invD;
  const Jet c2t = (F * F * 2.0 - G) * invD * invD;
  const Jet c3t = F * (F * F * 4.0 - G * 3.0) * invD * invD * invD;
  const Jet e = f * (C[0] + C[1] * c1t + C[2] * c2t + C[3] * c3t);
  *E = e.v;
  if (order == 0) return;
  // The atoms move the difference vectors: d1 by i (+) and k (-), d2 by j (+)
  // and l (-), d0 by k (+) and l (-).
  static constexpr double kCoef[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 1}, {0, -1, -1}};
  double* g[4] = {gi, gj, gk, gl};
  for (int a = 0; a < 4; ++a)
    for (int s = 0; s < 3; ++s) {
      double v = 0;
      for (int al = 0; al < 3; ++al) v += kCoef[a][al] * e.g[3 * al + s];
      g[a][s] = v;
    }
  if (order < 2) return;
  auto second = [&](int p1, int p2) { return p1 >= p2 ? e.h[packed_size(p1) + p2] : e.h[packed_size(p2) + p1]; };
  // d2E / dx_(b, r) dx_(a, c).
  auto block = [&](int b, int r, int a, int c) {
    double v = 0;
    for (int al = 0; al < 3; ++al)
      for (int be = 0; be < 3; ++be)
        if (kCoef[b][al] != 0 && kCoef[a][be] != 0) v += kCoef[b][al] * kCoef[a][be] * second(3 * al + r, 3 * be + c);
    return v;
  };
  double* H[10] = {Hii, Hij, Hjj, Hik, Hjk, Hkk, Hil, Hjl, Hkl, Hll};
  int index = 0;
  for (int b = 0; b < 4; ++b) {
    for (int a = 0; a < b; ++a, ++index)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) H[index][3 * r + c] = block(b, r, a, c);
    int k = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c <= r; ++c) H[index][k++] = block(b, r, b, c);
    ++index;
  }
}

}  // namespace qv
