// Translational invariance of point derivatives: shifting every atom together
// changes nothing, so sum_j d/dR_j = 0 over the atoms of a point's list, and
// the owner's entries follow from the others'.
// Tests: tests/dft/grids/xc_kernels_test.cpp.
#include "dft/grids/gradient_transforms.hpp"

#include <cstdint>

namespace qv {

void gtr1(double* a, int s, int own, int n) {
  for (int d = 0; d < 3; ++d) {
    double* o = a + int64_t{3 * own + d} * s;
    *o = 0.0;
    for (int j = 0; j < n; ++j)
      if (j != own) *o -= a[int64_t{3 * j + d} * s];
  }
}

void gtr1n(double* a, int s, int own, int n, int count) {
  for (int m = 0; m < count; ++m) gtr1(a + int64_t{m} * 3 * n, s, own, n);
}

void gtr2(double* m, int s, int own, int n) {
  const int64_t N = 3 * int64_t{n};
  auto at = [&](int64_t r, int64_t c) -> double& { return m[(r * N + c) * s]; };
  for (int64_t r = 1; r < N; ++r)
    for (int64_t c = 0; c < r; ++c) at(c, r) = at(r, c);
  const int o = 3 * own;
  for (int j = 0; j < n; ++j) {
    if (j == own) continue;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double t = 0.0;
        for (int k = 0; k < n; ++k)
          if (k != own) t += at(3 * j + a, 3 * k + b);
        at(3 * j + a, o + b) = -t;
        at(o + b, 3 * j + a) = -t;
      }
  }
  // The own block's upper triangle mirrors the lower one, so that the
  // result equals its transpose exactly, not only to rounding.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b <= a; ++b) {
      double t = 0.0;
      for (int k = 0; k < n; ++k)
        if (k != own) t += at(o + a, 3 * k + b);
      at(o + a, o + b) = -t;
      at(o + b, o + a) = -t;
    }
}

}  // namespace qv
