// The one-dimensional vibrational problem of ANHARMONIC: on a harmonic
// potential the oscillator Hamiltonian is diagonal with the levels
// (j + 1/2) omega (closed form); the spline grid runs from -c to c and passes
// through the given points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// On the parabola itself the grid, the trapezoidal weights and the eight
// oscillator functions of frequency sqrt(h) are exact: the Hamiltonian is
// diagonal with the harmonic levels to rounding.
TEST(Anharmonic, HarmonicPotentialGivesHarmonicLevels) {
  memm(nullptr, 4u << 20, 0);
  for (double h : {4e-4, 0.01}) {
    const double omega = std::sqrt(h), c = 8.0 / std::sqrt(omega);
    const int m = 51, K = 8;
    std::vector<double> x(m), V(m), H(K * (K + 1) / 2);
    for (int i = 0; i < m; ++i) x[i] = (2.0 * i + 1 - m) * c / (m - 1), V[i] = 0.5 * h * x[i] * x[i];
    Hoscil1(H.data(), x.data(), V.data(), m, K, h);
    for (int j = 0; j < K; ++j)
      for (int k = 0; k <= j; ++k)
        EXPECT_NEAR(H[j * (j + 1) / 2 + k], j == k ? (j + 0.5) * omega : 0.0, 1e-12 * omega) << j << " " << k;
  }
}

TEST(Anharmonic, SplineGridAndPoints) {
  memm(nullptr, 4u << 20, 0);
  const std::vector<double> px{-2.0, -1.0, 0.0, 0.5, 2.0}, pv{3.0, 1.2, 0.0, 0.4, 2.5};
  // A grid of 9 points over [-2, 2] hits the points at -2, -1, 0, 2.
  std::vector<double> x(9), v(9);
  pes1fit(x.data(), v.data(), px.data(), pv.data(), 9, 5, 2.0);
  EXPECT_DOUBLE_EQ(x[0], -2.0);
  EXPECT_DOUBLE_EQ(x[8], 2.0);
  EXPECT_NEAR(v[0], 3.0, 1e-14);
  EXPECT_NEAR(v[2], 1.2, 1e-14);
  EXPECT_NEAR(v[4], 0.0, 1e-14);
  EXPECT_NEAR(v[8], 2.5, 1e-14);
}

}  // namespace
}  // namespace qv
