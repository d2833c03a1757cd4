// Equidistant Lagrange interpolation: the weight of node i of a stencil of
// nodes a .. b about the start j at offset x = q - j is
//   L_i(x) = prod_{k != i} (x - k) / (i - k),
// the denominators (-1)^(b - i) (i - a)! (b - i)!.
// Tests: tests/properties/lagrange_interpolation_test.cpp (polynomials of
// the rule's degree reproduced, nodes, the implicit zero past the end,
// adjointness).
#include "properties/analysis/lagrange_interpolation.hpp"

namespace qv {

namespace {

void weights(double* c, double x, int a, int b) {
  for (int i = a; i <= b; ++i) {
    double w = 1.0;
    for (int k = a; k <= b; ++k)
      if (k != i) w *= (x - k) / static_cast<double>(i - k);
    c[i - a] = w;
  }
}

int start(double x, int low, int high) {
  int j = static_cast<int>(x);  // toward zero
  if (j < low) j = low;
  if (j > high) j = high;
  return j;
}

// Nodes j + a .. j + b, the node at position n (if reached) taken as zero.
void apply(double* out, const double* tab, int n, int cnt, double x, int a, int b, int low, int high) {
  if (cnt <= 0) return;
  const int j = start(x, low, high);
  double c[8];
  weights(c, x - j, a, b);
  for (int f = 0; f < cnt; ++f) {
    const double* t = tab + static_cast<long>(f) * n;
    double s = 0.0;
    for (int i = a; i <= b; ++i)
      if (j + i < n) s += c[i - a] * t[j + i];
    out[f] = s;
  }
}

}  // namespace

void cpolint4(double* c, double x) { weights(c, x, -1, 2); }
void cpolint6(double* c, double x) { weights(c, x, -2, 3); }
void cpolint8(double* c, double x) { weights(c, x, -3, 4); }

void fpolint4(double* out, const double* tab, int n, int cnt, double x) { apply(out, tab, n, cnt, x, -1, 2, 1, n - 3); }
void fpolint6(double* out, const double* tab, int n, int cnt, double x) { apply(out, tab, n, cnt, x, -2, 3, 2, n - 4); }
void fpolint8(double* out, const double* tab, int n, int cnt, double x) { apply(out, tab, n, cnt, x, -3, 4, 3, n - 4); }

void gpolint8(double* G, const double* coef, int n, int cnt, double x) {
  if (cnt <= 0) return;
  const int j = start(x, 3, n - 4);
  double c[8];
  cpolint8(c, x - j);
  for (int f = 0; f < cnt; ++f)
    for (int i = -3; i <= 4; ++i)
      if (j + i < n) G[static_cast<long>(f) * n + j + i] += coef[f] * c[i + 3];
}

}  // namespace qv
