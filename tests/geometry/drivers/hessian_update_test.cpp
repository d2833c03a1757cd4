// Hessian update in internal coordinates. Over a non-redundant set (water:
// two bonds and the bend) the internal gradient change that the updated
// Hessian predicts for the step equals the observed one exactly (the secant
// condition, for BFGS with s.y > 0 and PSB alike); PSB leaves a Hessian that
// already satisfies it unchanged; a minimisation's step along which the
// gradient fell, y = -t s, is skipped when t = y.y/|s.y| exceeds s.Hs/s.s
// (H unchanged, one line) and taken, secant condition and all, when it is
// below; a pair without a step is skipped and says so; three points give two
// updates. The Cartesian BFGS (bfgs_update): after it the
// Hessian maps the step onto the gradient change (the secant condition, by a
// plain matrix product) and stays symmetric; a step along which the gradient
// falls (negative curvature) is taken without the positive-curvature
// condition and refused, H unchanged and one line, with it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "geometry/coordinates/test_molecules.hpp"
#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

class Update : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    x0 = testmol::water().xyz;
    x1 = x0;
    const double shift[9] = {0.02, -0.01, 0.03, -0.04, 0.05, 0.01, 0.03, 0.02, -0.05};
    for (int k = 0; k < n; ++k) x1[k] += shift[k];
    g0 = {0.01, -0.02, 0.03, 0.02, 0.01, -0.01, -0.03, 0.01, -0.02};
    g1 = {-0.02, 0.01, 0.02, 0.01, -0.03, 0.02, 0.01, 0.02, -0.04};
    H.assign(n * (n + 1) / 2, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = (i == j ? 0.5 : 0.0) + 0.02 * std::cos(1.0 + i * j);
  }
  // Values, B and B2 at x.
  void eval(const V& x, V& q, V& B, V& B2) {
    q.assign(K, 0.0);
    B.assign(kCoordB * K, 0.0);
    B2.assign(kCoordB2 * K, 0.0);
    CoordVal(q.data(), B.data(), B2.data(), x.data(), list);
  }
  V internal_gradient(const V& x, const V& g) {
    V q, B, B2, gq(K);
    eval(x, q, B, B2);
    CoordGr(gq.data(), g.data(), x.data(), B.data(), w, list, n, K);
    return gq;
  }
  // Step s, gradient change y, and the change the Hessian M predicts.
  void secant(const V& M, V& s, V& y, V& p) {
    V q0, B0, B20, q1, B1, B21;
    eval(x0, q0, B0, B20);
    eval(x1, q1, B1, B21);
    s.assign(K, 0.0);
    for (int k = 0; k < K; ++k) s[k] = q1[k] - q0[k];
    const V a = internal_gradient(x0, g0), b = internal_gradient(x1, g1);
    y.assign(K, 0.0);
    for (int k = 0; k < K; ++k) y[k] = b[k] - a[k];
    p.assign(K, 0.0);
    CoordHdR(p.data(), s.data(), M.data(), g1.data(), nullptr, x1.data(), B1.data(), B21.data(), w, list, n, K);
  }
  // g1 with the internal gradient change y at x1 (the set is not
  // redundant: the internal gradient of B^T gq is gq).
  void set_change(const V& y) {
    V q, B, B2;
    eval(x1, q, B, B2);
    V gq = internal_gradient(x0, g0);
    for (int k = 0; k < K; ++k) gq[k] += y[k];
    g1.assign(n, 0.0);
    CoordMul(B.data(), g1.data(), gq.data(), list, 1);
  }
  std::string update(V& M, int saddle, int np = 2) {
    V X = x0, G = g0;
    if (np == 3) {
      V xm = x0;
      for (int k = 0; k < n; ++k) xm[k] -= 0.01 * std::sin(k + 0.5);
      X.insert(X.begin(), xm.begin(), xm.end());
      G.insert(G.begin(), g0.begin(), g0.end());
    }
    X.insert(X.end(), x1.begin(), x1.end());
    G.insert(G.end(), g1.begin(), g1.end());
    testing::internal::CaptureStdout();
    updateHr(M.data(), X.data(), G.data(), w, list, n, K, np, saddle);
    return testing::internal::GetCapturedStdout();
  }
  static constexpr int n = 9;
  static constexpr int K = 3;
  const int32_t list[20] = {1, 0, 1, -1, -1, 1, 0, 2, -1, -1, 2, 1, 0, 2, -1, 0, 0, 0, 0, 0};
  const double w[3] = {1.0, 1.0, 0.5};
  V x0, x1, g0, g1, H;
};

double dot3(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST_F(Update, SecantConditionAfterBfgsAndPsb) {
  // y = D s + a part across s, D of curvatures 0.3 .. 0.6: s.y > 0.
  V s, y, p;
  secant(H, s, y, p);
  set_change({0.3 * s[0] + 0.2 * s[1], 0.6 * s[1] - 0.1 * s[2], 0.4 * s[2] + 0.1 * s[0]});
  secant(H, s, y, p);
  ASSERT_GT(dot3(s, y), 0.1 * dot3(s, s));
  for (int saddle : {0, 1}) {
    V M = H;
    const std::string out = update(M, saddle);
    EXPECT_NE(out.find(" Hessian update: |dG| ="), std::string::npos);
    V s, y, p;
    secant(M, s, y, p);
    for (int k = 0; k < K; ++k) EXPECT_NEAR(p[k], y[k], 1e-10) << "saddle " << saddle << " coordinate " << k;
  }
}

TEST_F(Update, GradientFallingAlongTheStep) {
  // y = -t s: y.y/|s.y| = t. The Hessian's own s.Hs/s.s depends on g1
  // through the coordinates' curvature, so t is set from it twice.
  for (double factor : {3.0, 0.3}) {
    V s, y, p;
    secant(H, s, y, p);
    double t = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
      t = factor * dot3(p, s) / dot3(s, s);
      set_change({-t * s[0], -t * s[1], -t * s[2]});
      secant(H, s, y, p);
    }
    const double ratio = dot3(y, y) / -dot3(s, y) / (dot3(p, s) / dot3(s, s));
    ASSERT_NEAR(ratio, factor, 0.1 * factor);
    V M = H;
    const std::string out = update(M, 0);
    if (factor > 1.0) {
      EXPECT_NE(out.find("skipped: s.y = "), std::string::npos) << out;
      EXPECT_EQ(M, H);
    } else {
      EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
      secant(M, s, y, p);
      for (int k = 0; k < K; ++k) EXPECT_NEAR(p[k], y[k], 1e-10) << "coordinate " << k;
    }
  }
}

TEST_F(Update, PsbKeepsAHessianThatFits) {
  // With g1 = 0 the prediction does not depend on the gradient; g0 is then
  // chosen with the internal gradient -Hs, so that y = Hs.
  g1.assign(n, 0.0);
  V s, y, p;
  secant(H, s, y, p);
  V q, B, B2;
  eval(x0, q, B, B2);
  for (int k = 0; k < K; ++k) p[k] = -p[k];
  g0.assign(n, 0.0);
  CoordMul(B.data(), g0.data(), p.data(), list, 1);
  V M = H;
  update(M, 1);
  for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(M[k], H[k], 1e-11) << k;
}

TEST_F(Update, NoStepIsSkipped) {
  x1 = x0;
  g1 = g0;
  for (int saddle : {0, 1}) {
    V M = H;
    const std::string out = update(M, saddle);
    EXPECT_NE(out.find("skipped"), std::string::npos) << out;
    EXPECT_EQ(M, H);
  }
}

TEST_F(Update, ThreePointsTwoUpdates) {
  V M = H;
  const std::string out = update(M, 0, 3);
  size_t count = 0;
  for (size_t at = out.find("Hessian update"); at != std::string::npos; at = out.find("Hessian update", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
}

// H dx for the packed H: the plain product, index by index.
V packed_times(const V& M, const V& x) {
  const int m = static_cast<int>(x.size());
  V h(m, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) h[i] += M[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * x[j];
  return h;
}

TEST(CartesianBfgs, SecantConditionAndCurvatureCondition) {
  constexpr int m = 5;
  V M(m * (m + 1) / 2, 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) M[i * (i + 1) / 2 + j] = (i == j ? 1.0 + 0.3 * i : 0.0) + 0.05 * std::cos(2.0 + i + j);
  const V dx = {0.02, -0.01, 0.03, 0.015, -0.025};
  const V up = {0.011, -0.004, 0.02, 0.006, -0.013};  // dx.up > 0
  V down = up;
  for (double& v : down) v = -v;  // dx.down < 0: the energy curves down along dx
  for (bool positive : {false, true}) {
    V A = M;
    testing::internal::CaptureStdout();
    const bool done = bfgs_update(A.data(), dx.data(), up.data(), packed_times(A, dx).data(), m, positive);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(done);
    const V h = packed_times(A, dx);
    for (int i = 0; i < m; ++i) EXPECT_NEAR(h[i], up[i], 1e-14) << "positive " << positive << " row " << i;
  }
  V A = M;
  EXPECT_TRUE(bfgs_update(A.data(), dx.data(), down.data(), packed_times(A, dx).data(), m, false));
  const V h = packed_times(A, dx);
  for (int i = 0; i < m; ++i) EXPECT_NEAR(h[i], down[i], 1e-14) << i;
  A = M;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(bfgs_update(A.data(), dx.data(), down.data(), packed_times(A, dx).data(), m, true));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Hessian update skipped"), std::string::npos);
  EXPECT_EQ(A, M);
}

}  // namespace
}  // namespace qv
