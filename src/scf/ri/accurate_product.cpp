// The packed symmetric product y = V x with every sum as accurate as in
// twice the working precision (accurate_product.hpp).
// Tests: tests/scf/ri/fit_coulomb_test.cpp (against a quadruple-precision
// product of the same doubles).
#include "scf/ri/accurate_product.hpp"

#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::fit {

namespace {

// Error-free transformations in plain double (Dekker 1971; Knuth): a b =
// p + e and a + b = s + e exactly, for |a|, |b| far below 2^996.
constexpr double kSplitter = 134217729.0;  // 2^27 + 1
inline void split(double a, double& high, double& low) {
  const double c = kSplitter * a;
  high = c - (c - a);
  low = a - high;
}
inline void two_product(double a, double b, double bh, double bl, double& p, double& e) {
  double ah, al;
  split(a, ah, al);
  p = a * b;
  e = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
}
inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double z = s - a;
  e = (a - (s - z)) + (b - z);
}

}  // namespace

// y = V x, V packed of order n, every sum as accurate as in twice the
// working precision and then rounded (Ogita, Rump and Oishi, SIAM J. Sci.
// Comput. 26 (2005) 1955, Dot2). The regularised inverse metric has
// elements up to about 2/v (1e5 at the default v = 2^-16) that cancel in
// V^-1 b: rounded once per term, d = V^-1 b carried errors of eps |V^-1| |b|,
// far above |d| eps, and the Coulomb energy b^T d changed by 1e-7 Eh (a
// 1210-function fit) with any rounding-level change of the density.
void accurate_packed_times(const double* V, const double* x, double* y, int64_t n) {
  std::vector<double> high(n, 0.0), low(n, 0.0);
  for (int64_t i = 0; i < n; ++i) {
    const double* row = V + packed_size(i);
    double xh, xl;
    split(x[i], xh, xl);
    double s = 0.0, c = 0.0;
    for (int64_t j = 0; j < i; ++j) {
      double xjh, xjl, p, e, t, f;
      split(x[j], xjh, xjl);
      two_product(row[j], x[j], xjh, xjl, p, e);
      two_sum(s, p, t, f);
      s = t;
      c += f + e;
      two_product(row[j], x[i], xh, xl, p, e);
      two_sum(high[j], p, t, f);
      high[j] = t;
      low[j] += f + e;
    }
    double p, e, t, f;
    two_product(row[i], x[i], xh, xl, p, e);
    two_sum(s, p, t, f);
    c += f + e;
    two_sum(high[i], t, s, f);
    high[i] = s;
    low[i] += f + c;
  }
  for (int64_t i = 0; i < n; ++i) y[i] = high[i] + low[i];
}

}  // namespace qv::fit
