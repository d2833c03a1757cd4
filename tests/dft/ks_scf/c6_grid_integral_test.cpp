// The C6 double sums of two points against the model written out here: the
// gradient cut-off, the pair kernel with its diagonal halves, the separable
// form and the damped pair energy; a point below the density threshold
// counts only in the electron number.
#include <gtest/gtest.h>

#include <cmath>

#include "dft/ks_scf/c6_grid_integral.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr double kC = 0.033672585398468735;

double cutoff(const double* d) {
  const double u = 0.02115606869923457 * (d[1] * d[1] + d[2] * d[2] + d[3] * d[3]) / std::pow(d[0], 7.0 / 3.0);
  return std::exp(-std::pow(u, 4));
}

TEST(C6GridIntegral, TwoPointsAndAnEmptyOne) {
  const double X[9] = {0.1, 0.2, -0.3, 0.9, -0.4, 0.5, 5.0, 5.0, 5.0};
  const double W[3] = {0.7, 1.3, 2.0};
  const double D[12] = {0.8, 0.3, -0.2, 0.1, 0.05, 0.01, 0.02, -0.03, 1e-22, 0.0, 0.0, 0.0};
  memm(nullptr, uint64_t{1} << 20, 0);
  double E6 = 0.0, C6[2] = {}, N[2] = {};
  df6_e(&E6, C6, N, X, W, D, 3);
  const double g1 = cutoff(D), g2 = cutoff(D + 4), s1 = std::sqrt(D[0]), s2 = std::sqrt(D[4]);
  const double K = W[0] * W[1] * g1 * g2 * s1 * s2 / (s1 + s2);
  EXPECT_NEAR(C6[0], 2.0 * kC * (K + 0.25 * g1 * g1 * W[0] * W[0] * s1 + 0.25 * g2 * g2 * W[1] * W[1] * s2), 1e-14);
  const double sep = W[0] * g1 * std::pow(D[0], 0.25) + W[1] * g2 * std::pow(D[4], 0.25);
  EXPECT_NEAR(C6[1], 0.5 * kC * sep * sep, 1e-14);
  const double r2 = 0.8 * 0.8 + 0.6 * 0.6 + 0.8 * 0.8, x = r2;
  const double f4 = 1.0 - std::exp(-x) * (1.0 + x + x * x / 2.0 + x * x * x / 6.0 + x * x * x * x / 24.0);
  const double h = (f4 - x * std::exp(-x) * x * x * x * x / 24.0 / 1.5) / (r2 * r2 * r2);
  EXPECT_NEAR(E6, -kC * K * h, 1e-15);
  EXPECT_NEAR(N[0], W[0] * D[0] + W[1] * D[4] + W[2] * D[8], 1e-15);
  EXPECT_NEAR(N[1], W[0] * g1 * D[0] + W[1] * g2 * D[4], 1e-15);
}

}  // namespace
}  // namespace qv
