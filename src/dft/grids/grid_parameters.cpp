// Accuracy-dependent grid parameters, fitted formulas in L = -log2(eps)
// (computed as -ln(eps)/ln 2): the power and width divisor of the analytic
// atomic partition, and the outer radius and radial density of the sGrid
// radial rules. For eps = 1e-8: L = 26.5754247590989, power 10.004196347241235,
// divisor 11.418661408457583. Accuracies of 1 or more would leave the power
// undefined (L <= -12 at eps >= 4096) and are refused by the grid builders.
// Tests: tests/dft/grids/partition_test.cpp.
#include "dft/grids/grid_parameters.hpp"

#include <cmath>

#include "dft/grids/sgrid.hpp"

namespace qv {

namespace {
double bits(double eps) { return -1.4426950408889634 * std::log(eps); }
double power(double L) { return 0.748 * std::exp(0.71 * std::log(L + 12.0)); }
double divisor(double L) { return 0.38 * L + 1.32; }
}  // namespace

void grid_cr(double* out, const double* in, double* x, int n, double eps) {
  const double L = bits(eps);
  if (x != nullptr) *x = power(L);
  const double d = divisor(L);
  for (int i = 0; i < n; ++i) out[i] = in[i] / d;
}

void grid_pe(SGrid* sgrid, double* q, double eps) {
  const double L = bits(eps);
  if (sgrid != nullptr) sgrid->apow = power(L);
  if (q != nullptr) *q = 1.0 / divisor(L);
}

double grid_re(double* out, double eps) {
  const double L = bits(eps);
  *out = 4.38 + 0.205 * std::log1p(std::exp(0.6 * (L - 15.0)));
  return *out;
}

void grid_de(double* out, double eps) {
  const double y = bits(eps) - 4.2;
  *out = y <= 0.0 ? 0.91 : 0.91 + 0.0608 * std::exp(1.59 * std::log(y));
}

}  // namespace qv
