// One primitive pair of Cartesian components, and the value at a point of a
// Hermite expansion over its product centre: the direct check of the
// Cartesian and four-component table assemblies.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"

namespace qv_test {

// L[t] = d^t/dP^t exp(-p (x - P)^2), t = 0..n, by the Hermite recurrence.
inline void hermite_gaussians(double* L, int n, double x, double P, double p) {
  const double y = std::sqrt(p) * (x - P);
  const double g = std::exp(-y * y);
  double hm = 0.0, h = 1.0, s = 1.0;
  for (int t = 0; t <= n; ++t) {
    L[t] = s * h * g;
    const double hn = 2.0 * y * h - 2.0 * t * hm;
    hm = h;
    h = hn;
    s *= std::sqrt(p);
  }
}

struct HermitePair {
  using Vec = std::array<double, 3>;
  double a, b;
  Vec A, B;
  std::array<int, 3> pi, pj;

  int L() const { return pi[0] + pj[0] + pi[1] + pj[1] + pi[2] + pj[2]; }
  int l(int d) const { return pi[d] + pj[d]; }

  // Value at r of component c of a set with index margin k and n terms a
  // component; *size receives the sum of the magnitudes of the terms, the
  // scale of its rounding.
  double expand(const std::vector<double>& out, int c, int k, int n, const Vec& r, double* size) const {
    const double p = a + b;
    double L3[3][qv::kHermRow];
    double R2 = 0.0;
    for (int d = 0; d < 3; ++d) {
      hermite_gaussians(L3[d], qv::kHermRow - 1, r[d], (a * A[d] + b * B[d]) / p, p);
      R2 += (A[d] - B[d]) * (A[d] - B[d]);
    }
    const int32_t* idx = qv::cartpos_table();
    double s = 0.0, m = 0.0;
    for (int t = 0; t <= L() + k; ++t)
      for (int u = 0; t + u <= L() + k; ++u)
        for (int v = 0; t + u + v <= L() + k; ++v) {
          const double term = out[c * n + idx[t + 23 * u + 529 * v]] * L3[0][t] * L3[1][u] * L3[2][v];
          s += term;
          m += std::fabs(term);
        }
    const double pre = std::exp(-a * b / p * R2);
    *size = pre * m;
    return pre * s;
  }
};

}  // namespace qv_test
