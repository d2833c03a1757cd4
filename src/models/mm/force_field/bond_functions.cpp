// Bond radial functions: a linear factor times the peaked bond function, a
// Fermi-like step and a double-exponential step, all of r = |xa - xb| and
// vanishing with their derivatives from rc on (the first only for a > 0).
// E is the switched exponential of expz (flag 1). Cartesian form: gradient
// t d and Hessian u d d^T + t I, t = f'/r, u = (f'' - t)/r^2.
// Tests: tests/models/mm/force_field/bond_functions_test.cpp.
#include "models/mm/force_field/bond_functions.hpp"

#include <cmath>

#include "models/mm/force_field/energy_functions.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

double distance(double* d, const double* xa, const double* xb) {
  for (int k = 0; k < 3; ++k) d[k] = xa[k] - xb[k];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void cartesian(double* out, const double* d, double r, int order, double f, double f1, double f2) {
  out[0] = f;
  if (order < 1) return;
  const double t = f1 / r;
  for (int k = 0; k < 3; ++k) out[1 + k] = t * d[k];
  if (order < 2) return;
  const double u = (f2 - t) / (r * r);
  int at = 4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++at) out[at] = u * d[i] * d[j] + (i == j ? t : 0.0);
}

// s and its r-derivatives.
void step(double* s, int order, double r, double a, double r0, double rc) {
  double e[4] = {};
  expz(e, order < 0 ? 0 : order > 2 ? 2 : order, 1, (r - r0) * a, (rc - r0) * a);
  s[0] = e[0];
  s[1] = a * e[1];
  s[2] = a * a * e[2];
}

}  // namespace

void mm_fqb(double* out, const double* xa, const double* xb, int order, double q0, double q1, double a,
            double r0, double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  const int o = order <= 0 ? 0 : order == 1 ? 1 : 2;
  double F[3] = {};
  mm_fpe(F, o, r, a, r0, rc);
  const double L = q0 + q1 * (r - r0);
  cartesian(out, d, r, o, L * F[0], L * F[1] + q1 * F[0], L * F[2] + 2 * q1 * F[1]);
}

void mm_fob(double* out, const double* xa, const double* xb, int order, double w, double a, double r0,
            double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  const int o = order <= 0 ? 0 : order == 1 ? 1 : 2;
  double s[3];
  step(s, o, r, a, r0, rc);
  const double p = 1 / (1 + s[0]);
  cartesian(out, d, r, o, w * s[0] * p, w * s[1] * p * p, w * (s[2] * p * p - 2 * s[1] * s[1] * p * p * p));
}

void mm_fo2b(double* out, const double* xa, const double* xb, int order, double, double a, double r0,
             double rc) {
  double d[3];
  const double r = distance(d, xa, xb);
  const int o = order <= 0 ? 0 : order == 1 ? 1 : 2;
  double s[3];
  step(s, o, r, a, r0, rc);
  const double e = std::exp(-s[0]);
  cartesian(out, d, r, o, -std::expm1(-s[0]), e * s[1], e * (s[2] - s[1] * s[1]));
}

void mm_fkb(double* out, const double* xa, const double* xb, int order, int k, double a, double r0, double rc) {
  if (k == 1)
    mm_fqb(out, xa, xb, order, 1, 0, a, r0, rc);
  else if (k == 2)
    mm_fob(out, xa, xb, order, 1, a, r0, rc);
  else
    mm_fo2b(out, xa, xb, order, 1, a, r0, rc);
}

}  // namespace qv
