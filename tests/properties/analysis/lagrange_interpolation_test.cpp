// Lagrange interpolation of equidistant tables: each rule reproduces the
// polynomials of its degree inside the table and beyond its ends, returns
// the tabulated values at the nodes, the 8-node rule meets the implicit zero
// one past the end, and its adjoint gives the same dot products.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "properties/analysis/lagrange_interpolation.hpp"

namespace qv {
namespace {

TEST(Lagrange, PolynomialsOfTheRuleDegree) {
  const int n = 20;
  using Rule = void (*)(double*, const double*, int, int, double);
  struct Case {
    Rule f;
    int degree;
  };
  for (const Case& c : {Case{fpolint4, 3}, Case{fpolint6, 5}, Case{fpolint8, 7}}) {
    // Two functions: p(q) and p(q) shifted, both of the rule's degree.
    const auto p = [&](double q, int k) {
      double v = 1.0 + k;
      for (int d = 1; d <= c.degree; ++d) v = v * (q - 3.3) / 7.0 + 0.25 * d;
      return v;
    };
    std::vector<double> tab(2 * n);
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < n; ++i) tab[k * n + i] = p(i, k);
    // The 8-node rule's last stencils reach the zero past the end: stay inside.
    const double top = c.degree == 7 ? n - 5.0 : n - 1.0;
    for (double x : {-1.0, 0.0, 2.7, 7.0, 11.45, top}) {
      double out[2];
      c.f(out, tab.data(), n, 2, x);
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(out[k], p(x, k), 1e-11 * (1 + std::fabs(p(x, k)))) << c.degree << " " << x;
    }
  }
}

TEST(Lagrange, NodesAndTheZeroPastTheEnd) {
  const int n = 12;
  std::vector<double> tab(n);
  for (int i = 0; i < n; ++i) tab[i] = std::sin(0.7 * i) + 2.0;
  double out;
  for (int k = 3; k <= n - 4; ++k) {
    fpolint8(&out, tab.data(), n, 1, k);
    EXPECT_NEAR(out, tab[k], 1e-14) << k;
  }
  fpolint8(&out, tab.data(), n, 1, n);
  EXPECT_NEAR(out, 0.0, 1e-13);
  fpolint8(&out, tab.data(), n, 1, n - 1);
  EXPECT_NEAR(out, tab[n - 1], 1e-13);
  double w[8];
  cpolint8(w, 0.37);
  double sum = 0.0;
  for (double x : w) sum += x;
  EXPECT_NEAR(sum, 1.0, 1e-15);
  cpolint4(w, 0.5);
  EXPECT_NEAR(w[0], -0.5 * (0.5 - 1) * (0.5 - 2) / 6.0, 1e-16);  // -x (x - 1)(x - 2)/6
  double none = 7.0;
  fpolint8(&none, tab.data(), n, 0, 2.0);
  EXPECT_EQ(none, 7.0);
}

TEST(Lagrange, AdjointOfTheEightNodeRule) {
  const int n = 10, cnt = 2;
  std::vector<double> tab(cnt * n);
  for (int i = 0; i < cnt * n; ++i) tab[i] = std::cos(1.3 * i);
  const double coef[cnt] = {0.6, -1.7};
  for (double x : {-1.0, 3.5, 6.2, 9.0}) {
    std::vector<double> G(cnt * n, 0.0);
    gpolint8(G.data(), coef, n, cnt, x);
    double out[cnt], left = 0.0, right = 0.0;
    fpolint8(out, tab.data(), n, cnt, x);
    for (int c = 0; c < cnt; ++c) left += coef[c] * out[c];
    for (int i = 0; i < cnt * n; ++i) right += G[i] * tab[i];
    EXPECT_NEAR(left, right, 1e-13) << x;
  }
}

}  // namespace
}  // namespace qv
