// Gaussian and smoothed random vectors. References: the uniform stream of
// frand48 replayed from the same seed; the smoothed vector rebuilt from node
// vectors kept by their absolute integer time (no ring); the moments of the
// Gaussian numbers (mean 0, variance 1/2).
#include "geometry/dynamics/random_vectors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"

namespace {

using Vec = std::vector<double>;

TEST(RandomVectors, GaussianNumbersFromTheSharedStream) {
  qv::frand48(12345);
  Vec g(7);
  qv::erand(g.data(), 7);
  const double next = qv::frand48(0);
  qv::frand48(12345);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g[i], qv::erfinv(2.0 * qv::frand48(0) - 1.0));
  EXPECT_EQ(qv::frand48(0), next);  // exactly n uniform numbers used
  // n <= 0 draws nothing.
  qv::frand48(99);
  qv::erand(g.data(), 0);
  qv::erand(g.data(), -3);
  const double first = qv::frand48(0);
  qv::frand48(99);
  EXPECT_EQ(qv::frand48(0), first);
  // Mean 0, variance 1/2 (no factor sqrt 2): 40000 samples, 4 standard errors.
  const int N = 40000;
  Vec s(N);
  qv::frand48(2024);
  qv::erand(s.data(), N);
  double mean = 0.0, var = 0.0;
  for (double v : s) mean += v / N;
  for (double v : s) var += (v - mean) * (v - mean) / (N - 1);
  EXPECT_NEAR(mean, 0.0, 4.0 * std::sqrt(0.5 / N));
  EXPECT_NEAR(var, 0.5, 4.0 * 0.5 * std::sqrt(2.0 / N));
}

TEST(RandomVectors, SmoothedVectorEqualsTheKernelSumOverTimedNodes) {
  const int n = 3, m = 4;
  Vec ring(2 * m * n, 7.0), out(n);
  double phase = -1.0;
  int32_t index = -1;
  qv::enrand(nullptr, ring.data(), &phase, &index, n, m, 0.0);
  EXPECT_EQ(phase, 1.0);
  EXPECT_EQ(index, 0);
  for (double v : ring) EXPECT_EQ(v, 0.0);

  // Reference: node j (the j-th drawn, j = 1, 2, ...) belongs to integer time
  // j + m; the current time is (nodes drawn) + phase.
  std::map<long, Vec> nodes;
  long drawn = 0;
  double frac = 1.0;
  const double steps[] = {0.0, 0.3, 0.3, 0.3, 0.25, 1.7, 0.0, 2.5, 9.0, 0.95};
  uint32_t replay_calls = 0;
  Vec uniforms;  // the reference draws its Gaussians from a replayed stream
  qv::frand48(777);
  for (int i = 0; i < 200; ++i) uniforms.push_back(qv::frand48(0));
  qv::frand48(777);
  for (double step : steps) {
    const double s = frac + step;
    const long k = static_cast<long>(std::floor(s));
    frac = s - std::floor(s);
    for (long j = 0; j < k; ++j) {
      ++drawn;
      Vec g(n);
      for (int c = 0; c < n; ++c) g[c] = qv::erfinv(2.0 * uniforms[replay_calls++] - 1.0);
      nodes[drawn + m] = g;
    }
    Vec expect(n, 0.0);
    for (int i = 1 - m; i <= m; ++i) {
      auto it = nodes.find(drawn + i);
      if (it == nodes.end()) continue;
      for (int c = 0; c < n; ++c) expect[c] += std::exp(-2.0 * (frac - i) * (frac - i)) * it->second[c];
    }
    qv::enrand(out.data(), ring.data(), &phase, &index, n, m, step);
    EXPECT_NEAR(phase, frac, 1e-15);
    EXPECT_EQ(index, drawn % (2 * m));
    for (int c = 0; c < n; ++c) EXPECT_NEAR(out[c], expect[c], 1e-14) << "step " << step;
  }
  // Exactly k n uniform numbers per call.
  EXPECT_EQ(qv::frand48(0), uniforms[replay_calls]);
}

TEST(RandomVectors, FirstCallAfterStartDrawsOneNode) {
  const int n = 2, m = 3;
  Vec ring(2 * m * n), out(n);
  double phase;
  int32_t index;
  qv::enrand(nullptr, ring.data(), &phase, &index, n, m, 0.0);
  qv::frand48(5);
  qv::enrand(out.data(), ring.data(), &phase, &index, n, m, 0.0);
  EXPECT_EQ(phase, 0.0);
  EXPECT_EQ(index, 1);
  qv::frand48(5);
  for (int c = 0; c < n; ++c) {
    // The only node is m ahead: weight exp(-2 m^2).
    const double g = qv::erfinv(2.0 * qv::frand48(0) - 1.0);
    EXPECT_NEAR(out[c], std::exp(-2.0 * m * m) * g, 1e-300 + 1e-15 * std::fabs(g) * std::exp(-2.0 * m * m));
  }
  // n <= 0: the nodes are passed but nothing is drawn.
  qv::frand48(5);
  const double first = qv::frand48(0);
  qv::frand48(5);
  qv::enrand(out.data(), ring.data(), &phase, &index, 0, m, 3.0);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(qv::frand48(0), first);
}

TEST(RandomVectors, ListingHasOneLinePerStep) {
  qv::memm(nullptr, 1 << 16, 0);
  qv::frand48(3);
  testing::internal::CaptureStdout();
  qv::enrand_test(2, 6, 0.5);
  const std::string text = testing::internal::GetCapturedStdout();
  std::istringstream in(text);
  std::string line;
  int lines = 0;
  while (std::getline(in, line))
    if (!line.empty()) {
      EXPECT_NEAR(std::stod(line), 0.5 * lines, 1e-12) << line;
      ++lines;
    }
  EXPECT_EQ(lines, 6) << text;
}

}  // namespace
