// Placing structures: a structure turned and shifted by a known rigid motion
// is laid back onto its original (distance 0), also with unequal weights and
// turns larger than one step; a structure already on its reference stops at
// once; orientation gives a zero centroid and a diagonal inertia tensor and
// leaves a structure already in its principal-axes frame as it is.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"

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

}  // namespace
}  // namespace qv
