// Radial rules: the logarithmic map r = -a ln(1 - c^m) of M. E. Mura and P. J.
// Knowles, J. Chem. Phys. 104 (1996) 9848, at the interior points c = (i + 1)/
// (n + 1) of n + 1 equal intervals, with the Jacobian w = dr/di =
// (a/(n + 1)) m c^(m-1)/(1 - c^m) as weight, so that sum w f(r) approximates
// the integral of f over (0, inf). The logarithm is taken as log1p(-c^m) so
// that the innermost shells, where c^m is tiny, keep full relative precision.
// Tests: tests/dft/grids/quadrature_test.cpp (closed forms, the rectangle rule
// in c, inverse map).
#include "dft/grids/radial.hpp"

#include <cmath>

#include "runtime/process.hpp"

namespace qv {

namespace {

// i = n would put the shell at infinity; the callers never mean that.
void check_shell(const char* name, int m, int i, int n, double a) {
  if (n < 1 || i < 0 || i >= n || m < 1 || !(a > 0.0))
    stopf("\n %s: shell %d of %d, power %d, scale %g is outside the radial rule\n", name, i, n, m, a);
}

}  // namespace

void radq(double* r, double* w, int n, int i, double a) {
  check_shell("radq", 3, i, n, a);
  const double c = static_cast<double>(i + 1) / static_cast<double>(n + 1);
  const double c3 = c * c * c;
  *r = -a * std::log1p(-c3);
  *w = a / static_cast<double>(n + 1) * 3.0 * c * c / (1.0 - c3);
}

void radquad(double* r, double* w, int m, int i, int n, double a) {
  check_shell("radquad", m, i, n, a);
  const double c = static_cast<double>(i + 1) / static_cast<double>(n + 1);
  double p = c;
  for (int k = 1; k < m; ++k) p *= c;
  *r = -a * std::log1p(-p);
  *w = a / static_cast<double>(n + 1) * m * p / ((1.0 - p) * c);
}

double radinv(int m, double r, double a) { return std::pow(-std::expm1(-r / a), 1.0 / m); }

}  // namespace qv
