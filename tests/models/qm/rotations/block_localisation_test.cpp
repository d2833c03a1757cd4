// Fourth-power localisation: the pair coefficient A is the derivative of the
// measure along the pair's turn (five-point differences); the sweeps never
// lower the measure, end at a stationary point (A = 0, B >= 0 for every
// pair) and carry their rotations into the companion matrix; and the edge
// cases of the iteration.
#include "models/qm/rotations/block_localisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/numerics/rotations.hpp"

namespace qv::block_localisation_test {
namespace {

using Vec = std::vector<double>;

double measure(const Vec& V, const std::vector<int32_t>& groups, int N) {
  const int g = static_cast<int>(groups.size()) - 1, L = groups[g];
  double M = 0.0;
  for (int r = 0; r < N; ++r)
    for (int m = 0; m < g; ++m) {
      double w = 0.0;
      for (int e = groups[m]; e < groups[m + 1]; ++e) w += V[r * L + e] * V[r * L + e];
      M += w * w;
    }
  return M;
}

TEST(QmLocalisation, PairCoefficientIsTheDerivativeOfTheMeasure) {
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::vector<int32_t> groups{0, 2, 3, 6};
  Vec V(12);
  for (double& x : V) x = u(g);
  double A = 0.0, B = 0.0;
  loc4n(&A, &B, V.data(), V.data() + 6, groups.data(), 3);
  auto turned = [&](double t) {
    Vec W(V);
    rot2x2(W.data(), W.data() + 6, 6, std::sin(t), std::cos(t));
    return measure(W, groups, 2);
  };
  const double h = 1e-3;
  const double want = (8.0 * (turned(h) - turned(-h)) - (turned(2 * h) - turned(-2 * h))) / (12.0 * h);
  EXPECT_NEAR(A, want, 1e-9);
  // Second derivative -4 B.
  const double curv = (turned(h) - 2.0 * turned(0.0) + turned(-h)) / (h * h);
  EXPECT_NEAR(-4.0 * B, curv, 1e-5 * std::fabs(curv));
  // Groups of one component: the per-component form.
  const std::vector<int32_t> ones{0, 1, 2, 3, 4, 5, 6};
  double A1 = 0, B1 = 0, A2 = 0, B2 = 0;
  loc41(&A1, &B1, V.data(), V.data() + 6, 6);
  loc4n(&A2, &B2, V.data(), V.data() + 6, ones.data(), 6);
  EXPECT_NEAR(A1, A2, 1e-15);
  EXPECT_NEAR(B1, B2, 1e-15);
  loc41(&A1, &B1, V.data(), V.data() + 6, 0);
  EXPECT_EQ(A1, 0.0);
  EXPECT_EQ(B1, 0.0);
}

TEST(QmLocalisation, SweepsRiseToAStationaryPoint) {
  std::mt19937 g(6);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::vector<int32_t> groups{0, 2, 4, 7, 8};
  const int N = 4, L = 8;
  Vec V(N * L), T(N * N, 0.0);
  for (double& x : V) x = u(g);
  for (int i = 0; i < N; ++i) T[i * N + i] = 1.0;
  const Vec V0(V);
  const double M0 = measure(V, groups, N);
  const int sweeps = loc4(V.data(), T.data(), groups.data(), 4, N, 128, 1e-12);
  EXPECT_GT(sweeps, 0);
  EXPECT_GE(measure(V, groups, N), M0);
  for (int p = 1; p < N; ++p)
    for (int q = 0; q < p; ++q) {
      double A = 0, B = 0;
      loc4n(&A, &B, V.data() + q * L, V.data() + p * L, groups.data(), 4);
      EXPECT_NEAR(A, 0.0, 1e-10) << p << q;
      EXPECT_GE(B, -1e-10) << p << q;
    }
  // V = T V0.
  for (int r = 0; r < N; ++r)
    for (int e = 0; e < L; ++e) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += T[r * N + k] * V0[k * L + e];
      EXPECT_NEAR(V[r * L + e], s, 1e-13);
    }
  // Again from the result: nothing to do.
  EXPECT_EQ(loc4(V.data(), nullptr, groups.data(), 4, N, 128, 1e-12), 0);
}

TEST(QmLocalisation, EdgesOfTheIteration) {
  const double r = 1.0 / std::sqrt(2.0);
  Vec V{r, r, r, -r};
  EXPECT_EQ(loc4(V.data(), nullptr, nullptr, 2, 2, 8, 1e-12), 1);
  EXPECT_NEAR(V[0], 1.0, 1e-15);
  EXPECT_NEAR(V[1], 0.0, 1e-15);
  EXPECT_NEAR(V[2], 0.0, 1e-15);
  EXPECT_NEAR(V[3], -1.0, 1e-15);
  Vec W{r, r, r, -r};
  EXPECT_EQ(loc4(W.data(), nullptr, nullptr, 2, 2, 8, 2.0), 0);  // x > 1 forbids every turn
  EXPECT_EQ(W[0], r);
  EXPECT_EQ(loc4(W.data(), nullptr, nullptr, 2, 2, 0, 1e-12), 0);  // no sweeps
  EXPECT_EQ(loc4(W.data(), nullptr, nullptr, 2, 1, 8, 1e-12), 0);  // one vector
  // Disjoint groups: localised already.
  const std::vector<int32_t> groups{0, 2, 4};
  Vec D{0.6, 0.8, 0.0, 0.0, 0.0, 0.0, 0.8, -0.6};
  const Vec D0(D);
  EXPECT_EQ(loc4(D.data(), nullptr, groups.data(), 2, 2, 8, 1e-12), 0);
  EXPECT_EQ(D, D0);
  // With x = 0 every sweep of a generic input turns: the limit says so.
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec R(12);
  for (double& x : R) x = u(g);
  EXPECT_EQ(loc4(R.data(), nullptr, nullptr, 4, 3, 2, 0.0), -2);
}

}  // namespace
}  // namespace qv::block_localisation_test
