// ISOGRID kernels on a sphere of radius R, where the tangent frames are
// exact and both curvatures are -1/R: the repulsion's gradient and Hessian
// in the tangent coordinates against central differences of U along the
// second-order surface path x t + (kappa/2) x^2 n, and a step's length.
#include "properties/analysis/isogrid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qv {
namespace {

constexpr double kR = 2.5;

void frame_at(double* f, const double* u) {
  // t1 perpendicular to u and a fixed direction, t2 = u x t1, n = u.
  const double a[3] = {0.3, -0.5, 0.81};
  double t1[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
  const double l = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
  for (double& v : t1) v /= l;
  const double t2[3] = {u[1] * t1[2] - u[2] * t1[1], u[2] * t1[0] - u[0] * t1[2], u[0] * t1[1] - u[1] * t1[0]};
  for (int q = 0; q < 3; ++q) {
    f[q] = t1[q];
    f[3 + q] = t2[q];
    f[6 + q] = u[q];
  }
}

TEST(IsoGrid, RepulsionDerivativesOnASphere) {
  const int n = 4, V = 2 * n;
  std::mt19937 rng(2);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> pos(3 * n), frame(9 * n), curv(2 * n, -1.0 / kR);
  for (int i = 0; i < n; ++i) {
    double u[3] = {g(rng), g(rng), g(rng)};
    const double l = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (int q = 0; q < 3; ++q) {
      u[q] /= l;
      pos[3 * i + q] = kR * u[q];
    }
    frame_at(frame.data() + 9 * i, u);
  }
  auto energy = [&](const std::vector<double>& x) {
    std::vector<double> p = pos;
    for (int i = 0; i < n; ++i) {
      const double* f = frame.data() + 9 * i;
      const double x1 = x[2 * i], x2 = x[2 * i + 1];
      const double bend = -0.5 / kR * (x1 * x1 + x2 * x2);
      for (int q = 0; q < 3; ++q) p[3 * i + q] += x1 * f[q] + x2 * f[3 + q] + bend * f[6 + q];
    }
    double U = 0.0;
    ig_rep(&U, nullptr, nullptr, p.data(), frame.data(), curv.data(), -2.0, nullptr, nullptr, n, V);
    return U;
  };
  double U = 0.0;
  std::vector<double> grad(V), H(V * (V + 1) / 2);
  ig_rep(&U, grad.data(), H.data(), pos.data(), frame.data(), curv.data(), -2.0, nullptr, nullptr, n, V);
  const double h = 1e-4;
  std::vector<double> x(V, 0.0);
  EXPECT_NEAR(U, energy(x), 1e-14);
  for (int i = 0; i < V; ++i) {
    x[i] = h;
    const double up = energy(x);
    x[i] = -h;
    const double down = energy(x);
    x[i] = 0.0;
    EXPECT_NEAR(grad[i], (up - down) / (2 * h), 1e-7) << "gradient " << i;
    for (int j = 0; j <= i; ++j) {
      double e[4];
      const double si[4] = {1, 1, -1, -1}, sj[4] = {1, -1, 1, -1};
      for (int k = 0; k < 4; ++k) {
        x[i] += si[k] * h;
        x[j] += sj[k] * h;
        e[k] = energy(x);
        x[i] -= si[k] * h;
        x[j] -= sj[k] * h;
      }
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h * h);
      EXPECT_NEAR(H[i * (i + 1) / 2 + j], fd, 1e-5) << "Hessian " << i << "," << j;
    }
  }
}

TEST(IsoGrid, StepMovesAlongTheTangentsAndBends) {
  const double u[3] = {0.0, 0.0, 1.0};
  std::vector<double> pos{0.0, 0.0, kR}, frame(9), curv{-1.0 / kR, -1.0 / kR};
  frame_at(frame.data(), u);
  const double step[2] = {0.1, -0.2};
  ig_step(pos.data(), frame.data(), curv.data(), step, nullptr, 1);
  // Tangent displacement 0.1 t1 - 0.2 t2, normal displacement kappa (0.01 + 0.04).
  EXPECT_NEAR(pos[2], kR - 0.05 / kR, 1e-15);
  EXPECT_NEAR(std::hypot(pos[0], pos[1]), std::sqrt(0.05), 1e-15);
  // A centre on an axis (type 1) does not move; one on a plane (type 2) takes one coordinate.
  std::vector<double> two{0.0, 0.0, kR, 0.0, 0.0, kR}, frames(18), curvs(4, -1.0 / kR);
  frame_at(frames.data(), u);
  frame_at(frames.data() + 9, u);
  const int32_t type[2] = {1, 2};
  const double x[1] = {0.3};
  ig_step(two.data(), frames.data(), curvs.data(), x, type, 2);
  EXPECT_EQ(two[2], kR);
  EXPECT_NEAR(two[5], kR - 0.09 / kR, 1e-15);
}

}  // namespace
}  // namespace qv
