// The radial factor of the MM0 terms, R(r) = (r/c)^(b c) exp(-b (r - c)),
// with R' = -b (r - c) R / r and R'' = b R (b (r - c)^2 - c) / r^2 (the
// logarithmic derivative of R is b c / r - b). With a cut e > 0 the
// exponential exp(-x), x = b (r - c), is replaced by its switched form
// expz(x; b (e - c)), which reaches 0 with all derivatives at r = e.
//
// Tests: tests/geometry/model_hessian/torsion_term_test.cpp (through the torsion term).
#include <cmath>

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
    expz(x, 2, 1, b * (r - c), b * (e - c));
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
