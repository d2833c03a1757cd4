// The trust-region subspace step against closed forms: in the eigenbasis of
// a diagonal model the interior step is -g_i / l_i, the step on the radius
// solves (l_i + mu) y_i = -g_i with |y| = radius, and at a saddle without
// gradient along its negative curvature the step goes the radius along it;
// each case again after a rotation of the basis (the step turns with it),
// and the optimality conditions (H + mu) y = -g, mu >= 0, H + mu >= 0.
#include "dft/tddft/trust_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

// Flat: a curvature of rounding size takes no step from a gradient of rounding size.
constexpr double kFlat = 1.0e-4;

struct Case {
  const char* name;
  std::vector<double> l, g;  // diagonal curvatures and gradient
  double radius;
  std::vector<double> y;  // closed form
};

// An orthogonal 3 x 3 matrix (rows): a product of two plane rotations.
std::vector<double> rotation() {
  const double a = 0.7, b = -1.3, ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  return {ca, -sa * cb, sa * sb, sa, ca * cb, -ca * sb, 0.0, sb, cb};
}

TEST(TrustStep, ClosedFormsInTheEigenbasisAndRotated) {
  // On the radius: (1 + mu) y = -g for l = 1 twice, |g| = 5, radius 1: y = -g / 5.
  // Saddle, no gradient along l = -1: mu = 1, y_2 = 2 / 3, y_1 = sqrt(4 - 4 / 9).
  const std::vector<Case> cases = {
      {"interior", {2.0, 5.0, 1.0}, {-1.0, -1.0, 0.5}, 10.0, {0.5, 0.2, -0.5}},
      {"radius", {1.0, 1.0, 3.0}, {-3.0, -4.0, 0.0}, 1.0, {0.6, 0.8, 0.0}},
      {"saddle", {-1.0, 2.0, 5.0}, {0.0, -2.0, 0.0}, 2.0, {std::sqrt(4.0 - 4.0 / 9.0), 2.0 / 3.0, 0.0}},
      {"flat", {0.0, 4.0, 1.0}, {0.0, -2.0, 1.0}, 5.0, {0.0, 0.5, -1.0}},
  };
  const std::vector<double> R = rotation();
  for (const Case& t : cases) {
    for (const bool turned : {false, true}) {
      // H = R diag(l) R^T, g' = R g, y' = R y.
      std::vector<double> H(packed_size(3)), g(3), want(3), y(3);
      for (int i = 0; i < 3; ++i) {
        g[i] = want[i] = 0.0;
        for (int k = 0; k < 3; ++k) {
          const double r = turned ? R[i * 3 + k] : (i == k ? 1.0 : 0.0);
          g[i] += r * t.g[k];
          want[i] += r * t.y[k];
        }
        for (int j = 0; j <= i; ++j) {
          double s = 0.0;
          for (int k = 0; k < 3; ++k)
            s += (turned ? R[i * 3 + k] * R[j * 3 + k] : (i == k && j == k ? 1.0 : 0.0)) * t.l[k];
          H[packed_index(i, j)] = s;
        }
      }
      double lowest = 0.0;
      const double change = trust_step(H.data(), g.data(), 3, t.radius, kFlat, y.data(), &lowest);
      // The saddle's step along its negative curvature has either sign: compare up to it.
      double model = 0.0, flip = 0.0, same = 0.0;
      for (int i = 0; i < 3; ++i) {
        same = std::max(same, std::fabs(y[i] - want[i]));
        model += g[i] * y[i];
        for (int j = 0; j < 3; ++j) model += 0.5 * y[i] * H[packed_index(i, j)] * y[j];
      }
      std::vector<double> mirrored(t.y);
      mirrored[0] = -mirrored[0];
      for (int i = 0; i < 3; ++i) {
        double w = 0.0;
        for (int k = 0; k < 3; ++k) w += (turned ? R[i * 3 + k] : (i == k ? 1.0 : 0.0)) * mirrored[k];
        flip = std::max(flip, std::fabs(y[i] - w));
      }
      EXPECT_LT(std::min(same, flip), 1e-10) << t.name << (turned ? " rotated" : "");
      EXPECT_NEAR(change, model, 1e-12) << t.name;
      EXPECT_NEAR(lowest, *std::min_element(t.l.begin(), t.l.end()), 1e-12) << t.name;
    }
  }
}

// (H + mu) y = -g with mu >= 0, H + mu positive semidefinite and mu (radius - |y|) = 0,
// for a random indefinite 4 x 4 model and a gradient with parts along every curvature.
TEST(TrustStep, MeetsTheOptimalityConditions) {
  constexpr int m = 4;
  std::vector<double> H(packed_size(m)), g(m), y(m);
  for (int i = 0; i < m; ++i) {
    g[i] = 0.3 * std::cos(1.7 * i + 0.2);
    for (int j = 0; j <= i; ++j) H[packed_index(i, j)] = std::sin(0.9 * i + 1.3 * j + 0.1) + (i == j ? 0.2 * i : 0.0);
  }
  for (const double radius : {0.05, 0.3, 3.0}) {
    double lowest = 0.0;
    trust_step(H.data(), g.data(), m, radius, kFlat, y.data(), &lowest);
    double norm = 0.0;
    for (double x : y) norm += x * x;
    norm = std::sqrt(norm);
    // mu from the first component of (H y + g) = -mu y.
    std::vector<double> r(m);
    for (int i = 0; i < m; ++i) {
      r[i] = g[i];
      for (int j = 0; j < m; ++j) r[i] += H[packed_index(i, j)] * y[j];
    }
    const double mu = -r[0] / y[0];
    for (int i = 0; i < m; ++i) EXPECT_NEAR(r[i], -mu * y[i], 1e-9) << radius;
    EXPECT_GE(mu, -1e-12) << radius;
    EXPECT_GE(lowest + mu, -1e-9) << radius;
    EXPECT_LT(std::fabs(mu * (radius - norm)), 1e-9) << radius;
  }
}

}  // namespace
}  // namespace qv
