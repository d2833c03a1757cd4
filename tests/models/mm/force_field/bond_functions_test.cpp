// Bond radial functions: derivatives against central differences, the
// closed forms at r0 and the cut-off, symmetry under exchange of the points.
#include "models/mm/force_field/bond_functions.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using Fn = std::function<void(double*, const double*, const double*, int)>;

void check(const Fn& f, const double* xa, const double* xb) {
  double out[10];
  f(out, xa, xb, 2);
  const double h = 1e-4;
  for (int k = 0; k < 3; ++k) {
    double p[3] = {xa[0], xa[1], xa[2]}, m[3] = {xa[0], xa[1], xa[2]};
    p[k] += h;
    m[k] -= h;
    double op[10], om[10];
    f(op, p, xb, 1);
    f(om, m, xb, 1);
    EXPECT_NEAR(out[1 + k], (op[0] - om[0]) / (2 * h), 1e-7) << k;
    for (int j = 0; j < 3; ++j) {
      const int hi = std::max(j, k), lo = std::min(j, k);
      EXPECT_NEAR(out[4 + hi * (hi + 1) / 2 + lo], (op[1 + j] - om[1 + j]) / (2 * h), 1e-6) << k << j;
    }
  }
  // Exchange: the same value and Hessian, the gradient negated.
  double swapped[10];
  f(swapped, xb, xa, 2);
  EXPECT_NEAR(swapped[0], out[0], 1e-15);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(swapped[k], -out[k], 1e-15);
  for (int k = 4; k < 10; ++k) EXPECT_NEAR(swapped[k], out[k], 1e-14);
}

const double kA[3] = {0.3, -0.4, 1.1};

TEST(BondFunctions, DerivativesMatchDifferences) {
  // r = 1.5; rc 4 is far, rc 2.2 puts r in the switching zone of the steps.
  const double xb[3] = {0.3 + 1.5 * 0.6, -0.4 + 1.5 * 0.8, 1.1};
  for (const double rc : {4.0, 2.2}) {
    check([&](double* o, const double* a, const double* b, int n) { mm_fqb(o, a, b, n, 0.7, -0.3, 1.2, 1.1, rc); },
          kA, xb);
    check([&](double* o, const double* a, const double* b, int n) { mm_fob(o, a, b, n, 0.7, 4.1, 1.1, rc); }, kA,
          xb);
    check([&](double* o, const double* a, const double* b, int n) { mm_fo2b(o, a, b, n, 0.7, 4.1, 1.1, rc); }, kA,
          xb);
  }
}

TEST(BondFunctions, ClosedForms) {
  const double o[3] = {0, 0, 0}, x[3] = {1.2, 0, 0}, far[3] = {3.0, 0, 0};
  double v[10];
  mm_fqb(v, x, o, 2, 0.7, -0.3, 1.5, 1.2, 20.0);
  EXPECT_NEAR(v[0], 0.7, 1e-14);  // q0 at r0
  mm_fob(v, x, o, 0, 0.8, 2.0, 1.2, 20.0);
  EXPECT_NEAR(v[0], 0.4, 1e-14);  // w/2 at r0
  mm_fo2b(v, x, o, 0, 5.0, 2.0, 1.2, 20.0);
  EXPECT_NEAR(v[0], 1 - std::exp(-1.0), 1e-14);  // whatever w
  // From rc on: zero with zero derivatives; a <= 0: a line without cut-off.
  for (int k = 0; k < 10; ++k) v[k] = 9;
  mm_fob(v, far, o, 2, 0.8, 2.0, 1.2, 3.0);
  for (double y : v) EXPECT_EQ(y, 0.0);
  mm_fqb(v, far, o, 2, 0.8, 2.0, 1.5, 1.2, 3.0);
  for (double y : v) EXPECT_EQ(y, 0.0);
  mm_fqb(v, far, o, 1, 0.8, 2.0, 0.0, 1.2, 1.0);
  EXPECT_NEAR(v[0], 0.8 + 2.0 * 1.8, 1e-14);
  EXPECT_NEAR(v[1], 2.0, 1e-14);
  mm_fo2b(v, x, o, 2, 1.0, 0.0, 1.2, 3.0);
  for (double y : v) EXPECT_EQ(y, 0.0);
  // Order 0 and 1 leave the later slots alone.
  for (int k = 0; k < 10; ++k) v[k] = 9;
  mm_fob(v, x, o, 1, 0.8, 2.0, 1.2, 20.0);
  EXPECT_EQ(v[4], 9.0);
  mm_fob(v, x, o, 0, 0.8, 2.0, 1.2, 20.0);
  EXPECT_EQ(v[1] == 9.0, false);
}

}  // namespace
}  // namespace qv
