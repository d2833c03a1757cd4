// Derivative checks shared by the force-field tests: central differences of
// values (and of first derivatives) in the triple-block layout.
#pragma once
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace qv::test {

// A triple function of (xa, xb) at a fixed vertex: its 6 first and 21
// second derivatives by differences.
inline void check_triple(const std::function<void(double*, const double*, const double*, int)>& f, const double* xa,
                  const double* xb, double tol, double h = 1e-4) {
  double out[28];
  f(out, xa, xb, 2);
  for (int k = 0; k < 6; ++k) {
    double a[2][3], b[2][3];
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 3; ++i) {
        a[s][i] = xa[i];
        b[s][i] = xb[i];
      }
    double* v0 = k < 3 ? &a[0][k] : &b[0][k - 3];
    double* v1 = k < 3 ? &a[1][k] : &b[1][k - 3];
    *v0 += h;
    *v1 -= h;
    double op[28], om[28];
    f(op, a[0], b[0], 1);
    f(om, a[1], b[1], 1);
    EXPECT_NEAR(out[1 + k], (op[0] - om[0]) / (2 * h), tol) << k;
    for (int j = 0; j < 6; ++j) {
      const double fd = (op[1 + j] - om[1 + j]) / (2 * h);
      double an;
      if (j < 3 && k < 3)
        an = out[7 + std::max(j, k) * (std::max(j, k) + 1) / 2 + std::min(j, k)];
      else if (j >= 3 && k >= 3)
        an = out[22 + std::max(j - 3, k - 3) * (std::max(j - 3, k - 3) + 1) / 2 + std::min(j - 3, k - 3)];
      else if (j < 3)
        an = out[13 + 3 * (k - 3) + j];
      else
        an = out[13 + 3 * (j - 3) + k];
      EXPECT_NEAR(an, fd, tol) << k << " " << j;
    }
  }
}

}  // namespace qv::test
