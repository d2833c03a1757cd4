// The curve of given curvature and torsion: a circle (k' = tau = 0) and a
// helix (constant k and tau) against their closed forms, a straight line,
// and the derivatives of position and frame by k, k' and tau against central
// differences of the series itself.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

TEST(Torsp, StraightLine) {
  double r[3], F[9];
  torsp(r, F, nullptr, nullptr, 0.0, 0.0, 0.0, 1.7);
  EXPECT_DOUBLE_EQ(r[0], 1.7);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[2], 0.0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(F[i], i % 4 == 0 ? 1.0 : 0.0);
}

// Helix of curvature k and torsion tau, w = sqrt(k^2 + tau^2) (tau = 0: the circle):
// r = (tau^2 s / w^2 + k^2 sin(ws) / w^3, k (1 - cos ws) / w^2, k tau (s - sin(ws)/w) / w^2),
// T = r'.
TEST(Torsp, CircleAndHelix) {
  struct Case {
    double k, tau, s;
  };
  for (Case c : {Case{0.8, 0.0, 2.0}, Case{1.5, 0.0, 3.0}, Case{0.7, 0.4, 2.5}, Case{2.0, -1.1, 1.3}}) {
    double r[3], F[9];
    torsp(r, F, nullptr, nullptr, c.k, 0.0, c.tau, c.s);
    const double w = std::hypot(c.k, c.tau), ws = w * c.s;
    const double x = c.tau * c.tau * c.s / (w * w) + c.k * c.k * std::sin(ws) / (w * w * w);
    const double y = c.k * (1.0 - std::cos(ws)) / (w * w);
    const double z = c.k * c.tau * (c.s - std::sin(ws) / w) / (w * w);
    const double T[3] = {c.tau * c.tau / (w * w) + c.k * c.k * std::cos(ws) / (w * w), c.k * std::sin(ws) / w,
                         c.k * c.tau * (1.0 - std::cos(ws)) / (w * w)};
    EXPECT_NEAR(r[0], x, 1e-13) << c.k << " " << c.tau;
    EXPECT_NEAR(r[1], y, 1e-13);
    EXPECT_NEAR(r[2], z, 1e-13);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(F[j], T[j], 1e-13);
    // The frame stays orthonormal.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const double d = F[3 * a] * F[3 * b] + F[3 * a + 1] * F[3 * b + 1] + F[3 * a + 2] * F[3 * b + 2];
        EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-13);
      }
  }
}

TEST(Torsp, ParameterDerivatives) {
  const double p0[3] = {0.9, 0.35, -0.6}, s = 1.8, h = 1e-5;
  double r[3], F[9], dr[9], dF[27];
  torsp(r, F, dr, dF, p0[0], p0[1], p0[2], s);
  for (int p = 0; p < 3; ++p) {
    double a[3] = {p0[0], p0[1], p0[2]}, b[3] = {p0[0], p0[1], p0[2]};
    a[p] += h, b[p] -= h;
    double ra[3], Fa[9], rb[3], Fb[9];
    torsp(ra, Fa, nullptr, nullptr, a[0], a[1], a[2], s);
    torsp(rb, Fb, nullptr, nullptr, b[0], b[1], b[2], s);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(dr[3 * p + c], (ra[c] - rb[c]) / (2 * h), 1e-8) << p << " " << c;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(dF[9 * p + i], (Fa[i] - Fb[i]) / (2 * h), 1e-8) << p << " " << i;
  }
}

}  // namespace
}  // namespace qv
