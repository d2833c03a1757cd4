// The damped inverse power against its closed form at r = 1 (x = 1) and its
// far limit r^-2n.
#include <gtest/gtest.h>

#include <cmath>

#include "dft/ks_scf/xc_expansion_checks.hpp"

namespace qv {
namespace {

TEST(DampedPower, ClosedFormAndLimits) {
  // n = 3, m = 4, a = 1, r = 1: f = 1 - e^-1 (1 + 1 + 1/2 + 1/6 + 1/24),
  // f' = e^-1 / 24, value f - f' / 1.5.
  const double e = std::exp(-1.0);
  const double f = 1.0 - e * (1.0 + 1.0 + 0.5 + 1.0 / 6.0 + 1.0 / 24.0), g = e / 24.0;
  double v = 0.0;
  frmn(&v, 3, 4, 1.0, 1.0);
  EXPECT_NEAR(v, f - g / 1.5, 1e-14);
  // a = 2, r = 1.5, n = 1, m = 0: x = 4.5, f = 1 - e^-x, f' = e^-x, F = r^-2.
  const double x = 4.5, ex = std::exp(-x);
  frmn(&v, 1, 0, 1.5, 2.0);
  EXPECT_NEAR(v, (1.0 - ex - x * ex / (1.0 - 1.5)) / 2.25, 1e-14);
  frmn(&v, 3, 4, 40.0, 1.0);
  EXPECT_NEAR(v * std::pow(40.0, 6), 1.0, 1e-12);
  frmn(&v, 3, 4, 0.0, 1.0);
  EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv
