// The radial factors of the MM0 terms: the peaked power-exponential
// R(r) = (r/c)^(b c) exp(-b (r - c)),
// with R' = -b (r - c) R / r and R'' = b R (b (r - c)^2 - c) / r^2 (the
// logarithmic derivative of R is b c / r - b). With a cut e > 0 the
// exponential exp(-x), x = b (r - c), is replaced by its switched form
// expz(x; b (e - c)), which reaches 0 with all derivatives at r = e.
//
// The Fermi switch and the saturation 1 - exp(-t) take, with a cut, the
// switch A = (exp(-b (r - c)/4) - exp(-b (e - c)/4))^4, which vanishes with
// its first three derivatives at r = e.
//
// Tests: tests/models/mm/mm0/mm0_radial_test.cpp; tests/geometry/model_hessian/torsion_term_test.cpp
// (through the torsion term).
#include <cmath>
#include <cstdio>

#include "models/mm/mm0_data/mm0_data.hpp"
#include "numlib/numerics/switching.hpp"

namespace qv {

void mm0_fpe0(double* f, double* f1, double* f2, double r, double b, double c, double e) {
  if (b <= 0) {
    *f = 1.0;
    if (f1 != nullptr) *f1 = 0.0;
    if (f1 != nullptr && f2 != nullptr) *f2 = 0.0;
    return;
  }
  if (e > 0 && r > e) {
    *f = 0.0;
    if (f1 != nullptr) *f1 = 0.0;
    if (f1 != nullptr && f2 != nullptr) *f2 = 0.0;
    return;
  }
  // R = P(r) X(x), P = (r/c)^(b c), x = b (r - c), X = exp(-x) or its switched form.
  const double p = std::pow(r / c, b * c);
  const double p1 = b * c / r;  // P'/P
  double x[4] = {0, 0, 0, 0};
  if (e > 0) {
    expz(x, f1 == nullptr ? 0 : f2 == nullptr ? 1 : 2, 1, b * (r - c), b * (e - c));
  } else {
    x[0] = std::exp(-b * (r - c));
    x[1] = -x[0];
    x[2] = x[0];
  }
  *f = p * x[0];
  if (f1 == nullptr) return;
  // d/dr: P' X + P X' b; second: P'' X + 2 P' X' b + P X'' b^2.
  const double dp = p * p1;
  const double ddp = p * (p1 * p1 - b * c / (r * r));
  *f1 = dp * x[0] + p * x[1] * b;
  if (f2 != nullptr) *f2 = ddp * x[0] + 2.0 * dp * x[1] * b + p * x[2] * b * b;
}

}  // namespace qv

namespace qv {

void mm0_f1e0(double* f, double* f1, double* f2, double r, double b, double c, double e) {
  if (e > 0 && r > e) {
    *f = 0.0;
    if (f1 != nullptr) *f1 = 0.0;
    if (f1 != nullptr && f2 != nullptr) *f2 = 0.0;
    return;
  }
  if (e <= 0) {
    const double E = std::exp(-b * (r - c)), h = 1.0 / (1.0 + E);
    *f = E * h;
    if (f1 == nullptr) return;
    *f1 = -b * E * h * h;
    if (f2 != nullptr) *f2 = b * b * E * (1.0 - E) * h * h * h;
    return;
  }
  // A = D^4 with D = F - G vanishing at r = e; l = dA/dr.
  const double F = std::exp(-0.25 * b * (r - c)), G = std::exp(-0.25 * b * (e - c)), D = F - G;
  const double A = D * D * D * D, h = 1.0 / (1.0 + A);
  *f = A * h;
  if (f1 == nullptr) return;
  const double l = -b * F * D * D * D;
  *f1 = l * h * h;
  if (f2 != nullptr) *f2 = (b * b * F * (F - 0.25 * G) * D * D - 2.0 * l * l * h) * h * h;
}

void mm0_f1ee0(double* f, double* f1, double* f2, double r, double b, double c, double e) {
  if (e > 0 && r > e) {
    *f = 0.0;
    if (f1 != nullptr) *f1 = 0.0;
    if (f1 != nullptr && f2 != nullptr) *f2 = 0.0;
    return;
  }
  if (e <= 0) {
    const double t = std::exp(-b * (r - c)), x = std::exp(-t);
    *f = -std::expm1(-t);
    if (f1 == nullptr) return;
    *f1 = -b * t * x;
    if (f2 != nullptr) *f2 = b * b * x * (t - t * t);
    return;
  }
  const double F = std::exp(-0.25 * b * (r - c)), G = std::exp(-0.25 * b * (e - c)), D = F - G;
  const double A = D * D * D * D, x = std::exp(-A);
  *f = -std::expm1(-A);
  if (f1 == nullptr) return;
  const double l = -b * F * D * D * D;
  *f1 = l * x;
  if (f2 != nullptr) *f2 = (b * b * F * (F - 0.25 * G) * D * D - l * l) * x;
}

void mm0_fpe0_test(int kind, double b, double c, double e) {
  void (*fn)(double*, double*, double*, double, double, double, double) =
      kind > 1 ? mm0_f1ee0 : kind == 0 ? mm0_fpe0 : mm0_f1e0;
  std::printf(" a=%12.8lf o=%12.8lf c=%12.8lf\n", b, c, e);
  constexpr double h = 1e-4;
  for (int i = 0; i < 18; ++i) {
    const double r = e > 0 ? i * e / 16 : i * c / 8;
    double f, fr, frr, fp, frp, fm, frm;
    fn(&f, &fr, &frr, r, b, c, e);
    fn(&fp, &frp, nullptr, r + h, b, c, e);
    fn(&fm, &frm, nullptr, r - h, b, c, e);
    std::printf("r=%12.8lf f=%11.8lf fr=%11.8lf (%11.8lf) frr=%11.8lf (%11.8lf)\n", r, f, fr, fr - (fp - fm) / (2 * h),
                frr, frr - (frp - frm) / (2 * h));
  }
}

}  // namespace qv
