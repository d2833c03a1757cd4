// Placing structures: a structure turned and shifted by a known rigid motion
// is laid back onto its original (distance 0), also with unequal weights and
// turns larger than one step; a structure already on its reference stops at
// once; orientation gives a zero centroid and a diagonal inertia tensor and
// leaves a structure already in its principal-axes frame as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

// Five atoms without symmetry (distinct moments).
const V kRef = {0.1, -0.3, 0.2, 2.1, 0.4, -0.1, -0.8, 1.9, 0.5, 0.6, -1.2, 1.7, -1.5, -0.9, -1.1};

V moved(const V& X, double a, double b, double g, const double* t) {
  V Y(X.size());
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
               sg = std::sin(g);
  for (std::size_t i = 0; i < X.size(); i += 3) {
    const double x = ca * X[i] - sa * X[i + 1], y = sa * X[i] + ca * X[i + 1], z = X[i + 2];
    const double x2 = cb * x + sb * z, z2 = -sb * x + cb * z;
    const double y3 = cg * y - sg * z2, z3 = sg * y + cg * z2;
    Y[i] = x2 + t[0], Y[i + 1] = y3 + t[1], Y[i + 2] = z3 + t[2];
  }
  return Y;
}

TEST(ChainAlignment, SuperposesOntoReference) {
  const double t[3] = {0.7, -2.0, 1.1};
  struct Case {
    double a, b, g;
    V w;
  };
  const Case cases[] = {{0.05, -0.03, 0.02, V(15, 1.0)},
                        {0.9, -0.6, 1.2, V(15, 1.0)},
                        {0.4, 0.3, -0.5, {1, 1, 1, 12, 12, 12, 16, 16, 16, 1, 1, 1, 14, 14, 14}}};
  for (const Case& c : cases) {
    V X = moved(kRef, c.a, c.b, c.g, t);
    testing::internal::CaptureStdout();
    collimate(kRef.data(), X.data(), c.w.data(), 5);
    const std::string out = testing::internal::GetCapturedStdout();
    for (std::size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(X[i], kRef[i], 1e-9) << c.a << " " << i;
    EXPECT_NE(out.find(" iter   0:"), std::string::npos);
  }
}

TEST(ChainAlignment, ReferenceItselfStopsAtOnce) {
  V X = kRef;
  const V w(15, 1.0);
  testing::internal::CaptureStdout();
  collimate(kRef.data(), X.data(), w.data(), 5);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find(" iter   1:"), std::string::npos) << out;
  EXPECT_NE(out.find("x =   0.000000000000"), std::string::npos) << out;
  for (std::size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(X[i], kRef[i], 1e-14);
}

TEST(ChainAlignment, OrientsIntoPrincipalAxes) {
  const V w = {1, 1, 1, 12, 12, 12, 16, 16, 16, 1, 1, 1, 14, 14, 14};
  V X = kRef;
  testing::internal::CaptureStdout();
  collimate(nullptr, X.data(), w.data(), 5);
  double S[3] = {}, I[3] = {};
  for (int a = 0; a < 5; ++a) {
    const double m = w[3 * a], x = X[3 * a], y = X[3 * a + 1], z = X[3 * a + 2];
    S[0] += m * x, S[1] += m * y, S[2] += m * z;
    I[0] -= m * x * y, I[1] -= m * x * z, I[2] -= m * y * z;
  }
  for (double s : S) EXPECT_NEAR(s, 0.0, 1e-12);
  for (double p : I) EXPECT_NEAR(p, 0.0, 1e-10);
  // Distances are kept.
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < a; ++b) {
      double d0 = 0.0, d1 = 0.0;
      for (int k = 0; k < 3; ++k) {
        d0 += (kRef[3 * a + k] - kRef[3 * b + k]) * (kRef[3 * a + k] - kRef[3 * b + k]);
        d1 += (X[3 * a + k] - X[3 * b + k]) * (X[3 * a + k] - X[3 * b + k]);
      }
      EXPECT_NEAR(d1, d0, 1e-12);
    }
  // A second orientation changes nothing.
  V Y = X;
  collimate(nullptr, Y.data(), w.data(), 5);
  testing::internal::GetCapturedStdout();
  for (std::size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(Y[i], X[i], 1e-12);
}

// A bent triatomic from (1.8, 1.8 bohr, 100 degrees) to (2.4, 1.7 bohr, 120
// degrees) in five points: every point lies on the straight line of bond
// lengths and angle (one parameter for all three), and consecutive points,
// each laid onto the one before, are equally far apart.
TEST(ChainAlignment, StartingChainStraightAndEven) {
  memm(nullptr, 16u << 20, 0);
  const int n = 5, m = 9;
  auto tri = [](double r1, double r2, double deg) {
    const double a = deg * M_PI / 180.0;
    return V{0.0, 0.0, 0.0, r1, 0.0, 0.0, r2 * std::cos(a), r2 * std::sin(a), 0.0};
  };
  V X(m * n, 0.0);
  const V first = tri(1.8, 1.8, 100.0), last = tri(2.4, 1.7, 120.0);
  std::copy(first.begin(), first.end(), X.begin());
  std::copy(last.begin(), last.end(), X.begin() + m * (n - 1));
  const int32_t Z[3] = {8, 1, 1};
  const V w = {16, 16, 16, 1, 1, 1, 1, 1, 1};
  testing::internal::CaptureStdout();
  PathInit(X.data(), w.data(), Z, nullptr, m, n, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  auto internal = [&](int i) {
    const double* P = X.data() + m * i;
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) u[k] = P[3 + k] - P[k], v[k] = P[6 + k] - P[k];
    const double r1 = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double r2 = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return V{r1, r2, std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (r1 * r2))};
  };
  const V R0 = {1.8, 1.8, 100.0 * M_PI / 180.0}, RN = {2.4, 1.7, 120.0 * M_PI / 180.0};
  const V end = internal(n - 1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(end[k], RN[k], 1e-8) << k;
  double q0 = -1.0, sprev = 0.0;
  for (int i = 1; i < n; ++i) {
    const V R = internal(i);
    const double s = (R[0] - R0[0]) / (RN[0] - R0[0]);
    for (int k = 1; k < 3; ++k) EXPECT_NEAR((R[k] - R0[k]) / (RN[k] - R0[k]), s, 1e-7) << i << " " << k;
    EXPECT_GT(s, sprev) << i;
    sprev = s;
    double q = 0.0;
    for (int k = 0; k < m; ++k) q += w[k] * (X[m * i + k] - X[m * (i - 1) + k]) * (X[m * i + k] - X[m * (i - 1) + k]);
    if (q0 < 0.0) q0 = q;
    EXPECT_NEAR(q, q0, 1e-7) << i;
  }
  EXPECT_NE(out.find("ds(max)"), std::string::npos);
}

}  // namespace
}  // namespace qv
