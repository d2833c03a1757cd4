// The set-up of the task DIMER: the kinds of the fragments, and the state and
// local coordinates that place fragment 2 back where the input had it (in the
// frame of fragment 1, so every interatomic distance is kept).
// References: distances of the input structure; the kinds by construction.
#include "geometry/dynamics/dimer_task.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/dynamics/rigid_fragments.hpp"

namespace {

double dist(const double* x, int i, int j) {
  return std::hypot(x[3 * i] - x[3 * j], x[3 * i + 1] - x[3 * j + 1], x[3 * i + 2] - x[3 * j + 2]);
}

TEST(DimerTask, AxesKindsAndStateRebuildTheStructure) {
  struct Case {
    const char* what;
    std::vector<double> X;
    int N1, N2, a, b;
  } cases[] = {
      {"two waters", {0, 0, 0, 1.43, 1.1, 0, -1.43, 1.1, 0, 0.3, 0.2, 6, 0.3, 1.9, 7.1, 1.7, 0, 6.3}, 3, 3, 3, 3},
      {"linear and atom", {0.2, 0.1, -0.7, 0.1, 0.3, 0.7, 0.5, 5, 0.4}, 2, 1, 2, 0},
      {"two linear", {0, 0, -0.7, 0, 0, 0.7, 4, 1, 0, 4.5, 2, 1}, 2, 2, 3, 2},
      {"atom and water", {1, 2, 3, 0, 0, 6, 1.43, 1.1, 6, -1.43, 1.1, 6.5}, 1, 3, 1, 3},
      {"linear on its own axis", {0, 0, -0.7, 0, 0, 0.7, 0, 0, 4}, 2, 1, 2, 0},
  };
  for (Case& c : cases) {
    const int N = c.N1 + c.N2;
    std::vector<double> X = c.X, P(3 * N), Y(3 * N);
    double S[7], r1 = 0, r2 = 0, U[16];
    int a = 0, b = 0;
    qv::dimer_axes(P.data(), X.data(), S, &r1, &r2, &a, &b, c.N1, c.N2);
    EXPECT_EQ(a, c.a) << c.what;
    EXPECT_EQ(b, c.b) << c.what;
    for (int k = 0; k < 3 * c.N1; ++k) Y[k] = P[k];
    qv::rigid_coord(Y.data() + 3 * c.N1, nullptr, nullptr, P.data() + 3 * c.N1, S, U, nullptr, a, b, c.N2);
    for (int k = 0; k < 3 * N; ++k) EXPECT_NEAR(Y[k], X[k], 1e-12) << c.what << " " << k;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < i; ++j) EXPECT_NEAR(dist(Y.data(), i, j), dist(c.X.data(), i, j), 1e-12) << c.what;
    // Fragment 1's centroid at the origin; for a linear one, fragment 2 in the xz half-plane.
    double c1[3] = {0, 0, 0};
    for (int i = 0; i < c.N1; ++i)
      for (int k = 0; k < 3; ++k) c1[k] += Y[3 * i + k] / c.N1;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c1[k], 0.0, 1e-12) << c.what;
    if (c.a == 2) {
      EXPECT_NEAR(S[1], 0.0, 1e-12) << c.what;
    }
  }
}

}  // namespace
