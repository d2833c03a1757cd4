// The linear solve and the constrained point equations of the gradient-
// extremal path: stateq against the equations it solves on an indefinite
// matrix, extreq on a quadratic surface (g = g0 + H x, H g exact, S = H H),
// where its corrections, as the driver's cycles take them, must put H g
// parallel to g on the sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "geometry/structures/structure_distance.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

double at(const V& H, int i, int j) { return i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i]; }

V times(const V& H, const V& x) {
  const int n = static_cast<int>(x.size());
  V y(n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) y[i] += at(H, i, j) * x[j];
  return y;
}

// A symmetric matrix of order 6 with eigenvalues of both signs.
V matrix() {
  const int n = 6;
  V H(n * (n + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = i == j ? (i % 2 == 0 ? 1.0 + i : -0.5 - 0.3 * i) : 0.1 / (1 + i + j);
  return H;
}

TEST(GradientExtremal, StateqSolvesTheNewtonEquations) {
  memm(nullptr, 4u << 20, 0);
  const V H = matrix(), g{0.3, -0.2, 0.5, 0.1, -0.4, 0.25};
  V d(6);
  stateq(d.data(), g.data(), H.data(), 6, 1e-14);
  const V Hd = times(H, d);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(Hd[i], -g[i], 1e-10) << i;
}

TEST(GradientExtremal, ExtreqPlacesThePointOnTheSphereWithHgAlongG) {
  memm(nullptr, 4u << 20, 0);
  const int n = 6;
  V H(n * (n + 1) / 2, 0.0);
  const double diag[6] = {0.9, 0.4, 0.6, 0.3, 0.7, 0.5};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = i == j ? diag[i] : 0.02 * (i - j);
  V S(n * (n + 1) / 2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += at(H, i, k) * at(H, k, j);
      S[i * (i + 1) / 2 + j] = s;
    }
  const V g0{0.05, -0.02, 0.01, 0.03, 0.0, -0.01};
  const V Xp{0.0, 0.0, 0.0, 2.0, 0.0, 0.0};
  const V X{0.0, 0.0, 0.0, 2.1, 0.02, 0.0};
  auto gradient = [&](const V& x) {
    V g = times(H, x);
    for (int i = 0; i < n; ++i) g[i] += g0[i];
    return g;
  };
  const double R = 0.1;
  // As in the driver's cycles: each correction from the surface at the point reached.
  V Xt = X, d(n);
  for (int cycle = 0; cycle < 3; ++cycle) {
    const V g = gradient(Xt), y = times(H, g);
    extreq(R, 1e-12, 1e-3, d.data(), Xt.data(), Xp.data(), g.data(), y.data(), H.data(), S.data(), n);
    for (int i = 0; i < n; ++i) Xt[i] += d[i];
  }
  const V gt = gradient(Xt), yt = times(H, gt);
  double gg = 0.0, gy = 0.0, yy = 0.0;
  for (int i = 0; i < n; ++i) gg += gt[i] * gt[i], gy += gt[i] * yt[i], yy += yt[i] * yt[i];
  EXPECT_NEAR(gy / std::sqrt(gg * yy), 1.0, 1e-10);  // H g parallel to g
  double D = 0.0;
  rotdist(&D, nullptr, nullptr, Xt.data(), Xp.data(), nullptr, 2, 0);
  EXPECT_NEAR(D, R * R, 1e-10);
}

}  // namespace
}  // namespace qv
