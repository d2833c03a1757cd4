// Chain terms: for diatomics the superposition distance of bond lengths a and
// b is |a - b| / sqrt(2), which gives the tension and spring terms in closed
// form; the gradient of a bent, turned chain matches central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

TEST(ChainSprings, DiatomicChainInClosedForm) {
  memm(nullptr, 4u << 20, 0);
  const V L = {1.4, 1.9, 2.7, 2.8};
  // Each diatomic turned differently and shifted: superposition removes both.
  V X;
  for (std::size_t i = 0; i < L.size(); ++i) {
    const double t = 0.3 * i, c = std::cos(t), s = std::sin(t);
    X.insert(X.end(), {0.1 * i, -0.2, 0.5, 0.1 * i + L[i] * c, -0.2 + L[i] * s, 0.5});
  }
  const double w[2] = {1.0, 1.0};
  const double wr = 0.7, ws = 0.3;
  for (int n : {1, 2, 3, 4}) {
    double r[3];
    for (int l = 0; l < 3; ++l) r[l] = std::fabs(L[l + 1] - L[l]) / std::sqrt(2.0);
    double fs = 0.0, fr = 0.0;
    for (int l = 0; l + 1 < n; ++l) fs += ws * r[l];
    for (int l = 1; l + 1 < n; ++l) fr += 0.5 * wr * (r[l] - r[l - 1]) * (r[l] - r[l - 1]);
    double F = -1.0, Fs = -1.0;
    PathFr(&F, &Fs, nullptr, X.data(), w, 2, wr, ws, n);
    EXPECT_NEAR(Fs, fs, 1e-12) << n;
    EXPECT_NEAR(F, fs + fr, 1e-12) << n;
  }
}

TEST(ChainSprings, GradientMatchesCentralDifferences) {
  memm(nullptr, 4u << 20, 0);
  // Four bent triatomics, each a little distorted and turned.
  const int N = 3, n = 4, m = 3 * N;
  V X;
  for (int i = 0; i < n; ++i) {
    const double t = 0.4 * i, c = std::cos(t), s = std::sin(t);
    const double p[3][3] = {{0.0, 0.0, 0.1 * i}, {1.8 + 0.2 * i, 0.1, 0.0}, {-0.6, 1.7 - 0.15 * i * i, 0.2}};
    for (auto& a : p) X.insert(X.end(), {c * a[0] - s * a[1] + 0.3, s * a[0] + c * a[1], a[2] - 0.1 * i});
  }
  const double w[3] = {1.0, 1.0, 1.0};
  for (double wr : {0.0, 0.6})
    for (double ws : {0.0, 0.25}) {
      V G(m * n, 7.0);
      double F = 0.0;
      PathFr(&F, nullptr, G.data(), X.data(), w, N, wr, ws, n);
      const double h = 1e-5;
      for (int k = 0; k < m * n; ++k) {
        double Fp = 0.0, Fm = 0.0;
        const double x0 = X[k];
        X[k] = x0 + h;
        PathFr(&Fp, nullptr, nullptr, X.data(), w, N, wr, ws, n);
        X[k] = x0 - h;
        PathFr(&Fm, nullptr, nullptr, X.data(), w, N, wr, ws, n);
        X[k] = x0;
        EXPECT_NEAR(G[k], (Fp - Fm) / (2 * h), 1e-8) << k << " wr " << wr << " ws " << ws;
      }
    }
}

}  // namespace
}  // namespace qv
