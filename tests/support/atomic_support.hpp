// Helpers of the atomic tests: staged shells and a radial quadrature.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "molecule/molecule_basis/basis_library.hpp"

namespace qv {

// One set of exponents and coefficients c1; the small components are
// small * c1, and the second spinor pair (c3, c4) repeats (c1, c2).
inline StagedShell staged_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1,
                                double small = 0.0) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = s.c[2][i] = c1[i];
    s.c[1][i] = s.c[3][i] = small * c1[i];
  }
  return s;
}

// 4 pi int_0^inf f(r) r^2 dr by Simpson's rule on [0, 14 / sqrt(cmin)]
// (cmin: the smallest Gaussian exponent of f).
inline double radial(const std::function<double(double)>& f, double cmin) {
  const int n = 40000;
  const double h = 14.0 / std::sqrt(cmin) / n;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double r = i * h;
    const double w = i == 0 || i == n ? 1.0 : i % 2 == 1 ? 4.0 : 2.0;
    sum += w * f(r) * r * r;
  }
  return 4.0 * std::numbers::pi * sum * h / 3.0;
}

}  // namespace qv
