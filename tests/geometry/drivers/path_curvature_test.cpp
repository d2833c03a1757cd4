// The curve of given curvature and torsion: a circle (k' = tau = 0) and a
// helix (constant k and tau) against their closed forms, a straight line,
// and the derivatives of position and frame by k, k' and tau against central
// differences of the series itself. The fits of a path segment: their
// factored Jacobians against central differences of their residuals, the
// solver against a dense solve, a straight segment where no gradient bends it;
// their dense Jacobians against the factored ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "runtime/arena.hpp"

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

using V = std::vector<double>;

double dotv(const V& a, const V& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// Orthonormal start tangent P0, normal K and a symmetric packed Hessian in 5 coordinates.
struct Segment {
  int n = 5;
  V P0{0.6, 0.0, 0.8, 0.0, 0.0};
  V K{0.0, 1.0, 0.0, 0.0, 0.0};
  V g0{0.3, -0.45, -0.2, 0.15, 0.05};
  V H;
  Segment() {
    H.assign(n * (n + 1) / 2, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = i == j ? 0.5 + 0.3 * i : 0.07 * (i + 1) - 0.05 * j;
  }
  // v with its parts along P0 (and K) removed.
  V perpendicular(V v, bool twist) const {
    double c = dotv(v, P0);
    for (int i = 0; i < n; ++i) v[i] -= c * P0[i];
    if (twist) {
      c = dotv(v, K);
      for (int i = 0; i < n; ++i) v[i] -= c * K[i];
    }
    return v;
  }
};

// Residual of the fit (0 arc, 1 rate, 2 twist) with kp the rate of the twisted curve.
V residual(const Segment& g, int kind, const V& u, const double* H, double kp, double* a = nullptr,
           double* b = nullptr, double* W1 = nullptr, double* W2 = nullptr, double* c = nullptr) {
  const int n = g.n;
  V D(n), P(n), y(n);
  double a0 = 0, b0 = 0;
  if (a == nullptr) a = &a0, b = &b0;
  if (kind == 0)
    pcurv0f(D.data(), P.data(), y.data(), a, b, W1, W2, g.P0.data(), u.data(), g.K.data(), g.g0.data(), H, n, 0.7,
            1.3, 0.4);
  else if (kind == 1)
    pcurv1f(D.data(), P.data(), y.data(), a, b, W1, W2, g.P0.data(), u.data(), g.g0.data(), H, n, 1.3, 0.4);
  else
    pcurv2f(D.data(), P.data(), y.data(), c, a, b, W1, W2, g.P0.data(), g.K.data(), u.data(), g.g0.data(), H, n,
            0.35, kp, 1.3, 0.4);
  return y;
}

// b v + a H v + sum W2_i (W1_i . v), the Jacobian the solver is handed.
V apply(const Segment& g, const double* H, double a, double b, const V& W1, const V& W2, const V& v) {
  const int n = g.n;
  V q(n);
  for (int i = 0; i < n; ++i) {
    q[i] = b * v[i];
    if (H != nullptr)
      for (int j = 0; j < n; ++j) q[i] += a * H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * v[j];
  }
  for (int l = 0; l < 2; ++l) {
    double w = 0.0;
    for (int j = 0; j < n; ++j) w += W1[l * n + j] * v[j];
    for (int i = 0; i < n; ++i) q[i] += W2[l * n + i] * w;
  }
  return q;
}

// The factored Jacobian of each fit, with and without a Hessian, at a bent
// curve and at the straight one (u = 0), against central differences along
// directions the solver keeps; for the twisted fit also the column of k'.
// The dense Jacobian equals the factored one on every unit vector (also
// along P0 and K) and so matches the same differences.
TEST(CurveFits, FactoredAndDenseJacobiansMatchCentralDifferences) {
  memm(nullptr, 4u << 20, 0);
  const Segment g;
  const int n = g.n;
  const double h = 1e-5, kp = 0.2;
  for (int kind = 0; kind < 3; ++kind)
    for (bool withH : {true, false})
      for (double size : {0.0, 0.45}) {
        const double* H = withH ? g.H.data() : nullptr;
        const bool twist = kind == 2;
        V u = g.perpendicular({0.3, -0.5, 0.2, 0.7, -0.4}, twist);
        const double un = std::sqrt(dotv(u, u));
        for (double& x : u) x *= size / un;
        double a = 0, b = 0;
        V W1(2 * n), W2(2 * n), c(n);
        const V y = residual(g, kind, u, H, kp, &a, &b, W1.data(), W2.data(), twist ? c.data() : nullptr);
        V D(n), P(n), yd(n), J(n * (n + 1), -1.0);
        if (kind == 0)
          pcurv0f_0(D.data(), P.data(), yd.data(), J.data(), g.P0.data(), u.data(), g.K.data(), g.g0.data(), H, n,
                    0.7, 1.3, 0.4);
        else if (kind == 1)
          pcurv1f_0(D.data(), P.data(), yd.data(), J.data(), g.P0.data(), u.data(), g.g0.data(), H, n, 1.3, 0.4);
        else
          pcurv2f_0(D.data(), P.data(), yd.data(), J.data(), g.P0.data(), g.K.data(), u.data(), g.g0.data(), H, n,
                    0.35, kp, 1.3, 0.4);
        for (int i = 0; i < n; ++i) EXPECT_EQ(yd[i], y[i]);
        for (int j = 0; j < n; ++j) {
          V e(n, 0.0);
          e[j] = 1.0;
          const V q = apply(g, H, a, b, W1, W2, e);
          for (int i = 0; i < n; ++i) EXPECT_NEAR(J[j * n + i], q[i], 1e-14) << kind << " column " << j;
        }
        for (const V& dir : {V{0.1, 0.9, -0.3, 0.2, 0.4}, V{-0.5, 0.2, 0.1, -0.3, 0.8}}) {
          const V v = g.perpendicular(dir, twist);
          V up = u, um = u;
          for (int i = 0; i < n; ++i) up[i] += h * v[i], um[i] -= h * v[i];
          const V yp = residual(g, kind, up, H, kp), ym = residual(g, kind, um, H, kp);
          const V q = apply(g, H, a, b, W1, W2, v);
          for (int i = 0; i < n; ++i) {
            double Jv = 0.0;
            for (int j = 0; j < n; ++j) Jv += J[j * n + i] * v[j];
            const double diff = (yp[i] - ym[i]) / (2 * h);
            EXPECT_NEAR(q[i], diff, 1e-7) << kind << " H " << withH << " |u| " << size << " " << i;
            EXPECT_NEAR(Jv, diff, 1e-7) << kind << " dense, H " << withH << " |u| " << size << " " << i;
          }
        }
        if (twist) {
          const V yp = residual(g, kind, u, H, kp + h), ym = residual(g, kind, u, H, kp - h);
          for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(c[i], (yp[i] - ym[i]) / (2 * h), 1e-7) << "k' column " << i;
            EXPECT_EQ(J[n * n + i], c[i]);
          }
        }
      }
}

// Without a rank-one part and a projection the solver is a minimal-residual
// iteration on the symmetric positive b + a H: it reaches the dense solution;
// with a projection its step stays orthogonal to Q; with a step limit it
// ends on the sphere; a zero residual gives a zero step.
TEST(CurveFits, SolverSolvesLimitsAndProjects) {
  memm(nullptr, 4u << 20, 0);
  const Segment g;
  const int n = g.n;
  const V W(2 * n, 0.0), y{0.2, -0.1, 0.4, 0.3, -0.25};
  V x(n);
  pcurveq(x.data(), y.data(), g.H.data(), W.data(), W.data(), nullptr, nullptr, n, 2, 0, 0.8, 0.3, 0.0, 1e-14, 1e-30);
  const V q = apply(g, g.H.data(), 0.8, 0.3, W, W, x);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(q[i], -y[i], 1e-10);
  pcurveq(x.data(), y.data(), g.H.data(), W.data(), W.data(), nullptr, g.P0.data(), n, 2, 1, 0.8, 0.3, 0.0, 1e-14,
          1e-30);
  EXPECT_NEAR(dotv(x, g.P0), 0.0, 1e-14);
  pcurveq(x.data(), y.data(), g.H.data(), W.data(), W.data(), nullptr, nullptr, n, 2, 0, 0.8, 0.3, 0.05, 1e-14, 1e-30);
  EXPECT_NEAR(std::sqrt(dotv(x, x)), 0.05, 1e-12);
  const V zero(n, 0.0);
  pcurveq(x.data(), zero.data(), g.H.data(), W.data(), W.data(), nullptr, g.P0.data(), n, 2, 1, 0.8, 0.3, 0.05, 1e-14,
          1e-30);
  for (double xi : x) EXPECT_EQ(xi, 0.0);
}

// A gradient along the start tangent, with or without a Hessian that keeps
// the tangent an eigenvector, bends nothing: every fit returns the straight
// segment D = ds P0 with P = P0 after two evaluations.
TEST(CurveFits, StraightStartGivesStraightSegment) {
  memm(nullptr, 4u << 20, 0);
  const int n = 3;
  const V P0{0.0, 0.6, 0.8}, K{1.0, 0.0, 0.0}, g0{0.0, -0.3, -0.4};
  const V H{0.5, 0.0, 0.7, 0.0, 0.0, 0.7};  // 0.7 along both y and z
  for (int kind = 0; kind < 3; ++kind)
    for (bool withH : {false, true}) {
      V D(n), P(n);
      double res[3] = {0.0, 0.0, 0.0};
      const double* Hp = withH ? H.data() : nullptr;
      if (kind == 0) pcurv0(D.data(), P.data(), P0.data(), nullptr, res, g0.data(), Hp, n, 0.0, 0.9, 0.5, 1e-8);
      if (kind == 1) pcurv1(D.data(), P.data(), P0.data(), res, g0.data(), Hp, n, 0.9, 0.5, 1e-8);
      if (kind == 2) pcurv2(D.data(), P.data(), P0.data(), K.data(), res, g0.data(), Hp, n, 0.9, 0.5, 1e-8);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(D[i], 0.9 * P0[i], 1e-14) << kind;
        EXPECT_NEAR(P[i], P0[i], 1e-14) << kind;
      }
      EXPECT_NEAR(res[kind == 0 ? 0 : 2], 0.0, 1e-14);
    }
}

// A constant gradient across the tangent (no Hessian, two coordinates): the
// arc turns away from it, and the Newton steps never exceed 0.125/ds.
TEST(CurveFits, ArcTurnsDownhillWithinTheStepLimit) {
  memm(nullptr, 4u << 20, 0);
  const int n = 2;
  const V P0{1.0, 0.0}, g0{0.0, 0.2};
  V D(n), P(n);
  double res[3] = {0, 0, 0};
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  pcurv0(D.data(), P.data(), P0.data(), nullptr, res, g0.data(), nullptr, n, 0.0, 0.5, 0.1, 1e-10);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(D[1], 0.0);
  EXPECT_LT(P[1], 0.0);
  EXPECT_GT(res[0], 0.0);
  EXPECT_NEAR(std::hypot(D[0], D[1]), 2.0 * std::sin(0.25 * res[0]) / res[0], 1e-12);  // chord of the arc
  double x = 0.0;
  for (std::size_t at = out.find(" x="); at != std::string::npos; at = out.find(" x=", at + 1)) {
    x = std::atof(out.c_str() + at + 3);
    EXPECT_LE(x, 0.125 / 0.5 + 1e-12);
  }
}

// The lines of a printed matrix after the line that starts with head.
std::vector<V> printed_rows(const std::string& out, const std::string& head, int rows) {
  std::vector<V> m;
  std::size_t at = out.find(head);
  if (at == std::string::npos) return m;
  at = out.find('\n', at) + 1;
  for (int i = 0; i < rows; ++i) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    V row;
    const char* p = line.c_str();
    char* next = nullptr;
    for (double v = std::strtod(p, &next); next != p; v = std::strtod(p, &next)) row.push_back(v), p = next;
    m.push_back(row);
    at = end + 1;
  }
  return m;
}

// The printed checks of the three fits: the analytic table is the dense
// Jacobian, and central differences agree with it on every unknown the
// solver varies (the unit vectors orthogonal to P0, and to K, and the k'
// column), with and without a Hessian, bent and straight.
TEST(CurveChecks, FitJacobianTablesAgreeWithDifferences) {
  memm(nullptr, 4u << 20, 0);
  const Segment g;
  const int n = g.n;
  const double kp = 0.2;
  for (int kind = 0; kind < 3; ++kind)
    for (bool withH : {true, false})
      for (double size : {0.0, 0.45}) {
        const double* H = withH ? g.H.data() : nullptr;
        const bool twist = kind == 2;
        V u = g.perpendicular({0.3, -0.5, 0.2, 0.7, -0.4}, twist);
        const double un = std::sqrt(dotv(u, u));
        for (double& x : u) x *= size / un;
        const int columns = twist ? n + 1 : n;
        V D(n), P(n), y(n), J(n * columns);
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        double worst = 0.0;
        if (kind == 0) {
          worst = pcurv0ftest(g.P0.data(), u.data(), g.K.data(), g.g0.data(), H, n, 0.7, 1.3, 0.4);
          pcurv0f_0(D.data(), P.data(), y.data(), J.data(), g.P0.data(), u.data(), g.K.data(), g.g0.data(), H, n,
                    0.7, 1.3, 0.4);
        } else if (kind == 1) {
          worst = pcurv1ftest(g.P0.data(), u.data(), g.g0.data(), H, n, 1.3, 0.4);
          pcurv1f_0(D.data(), P.data(), y.data(), J.data(), g.P0.data(), u.data(), g.g0.data(), H, n, 1.3, 0.4);
        } else {
          worst = pcurv2ftest(g.P0.data(), g.K.data(), u.data(), g.g0.data(), H, n, 0.35, kp, 1.3, 0.4);
          pcurv2f_0(D.data(), P.data(), y.data(), J.data(), g.P0.data(), g.K.data(), u.data(), g.g0.data(), H, n,
                    0.35, kp, 1.3, 0.4);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const auto yp = printed_rows(out, "y:", 1);
        const auto Jp = printed_rows(out, twist ? "Yd:" : "Yc:", n);
        const auto Jn = printed_rows(out, twist ? "Ydn:" : "Ycn:", n);
        const auto dp = printed_rows(out, "diff: max=", n);
        ASSERT_EQ(yp.size(), 1u) << out;
        ASSERT_EQ(yp[0].size(), static_cast<std::size_t>(n)) << out;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(yp[0][i], y[i], 1e-8);
        ASSERT_EQ(Jp.size(), static_cast<std::size_t>(n)) << out;
        ASSERT_EQ(dp.size(), static_cast<std::size_t>(n)) << out;
        double largest = 0.0;
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(Jp[i].size(), static_cast<std::size_t>(columns)) << out;
          for (int j = 0; j < columns; ++j) {
            EXPECT_NEAR(Jp[i][j], J[j * n + i], 1e-8) << kind << " " << i << " " << j;
            EXPECT_NEAR(dp[i][j], Jn[i][j] - Jp[i][j], 2e-8) << kind << " " << i << " " << j;
            largest = std::fmax(largest, std::fabs(dp[i][j]));
            // e1 is orthogonal to P0 (it is K in the twisted fit), e3 and e4 to both.
            const bool varied = j == 3 || j == 4 || (j == 1 && !twist) || j == n;
            if (varied) {
              EXPECT_LT(std::fabs(dp[i][j]), 1e-6) << kind << " H " << withH << " " << i << " " << j;
            }
          }
        }
        EXPECT_NEAR(worst, largest, 1e-7);
        EXPECT_NE(out.find("diff: max="), std::string::npos);
      }
}

// The printed checks of the curve series: r' = T and |T'| = k + k' s from
// differences in s, and the parameter derivatives against differences, on
// a circle, a helix and a twisted curve of growing curvature.
TEST(CurveChecks, SeriesChecksAgree) {
  struct Case {
    double k, kp, tau, s;
  };
  for (Case c : {Case{0.8, 0.0, 0.0, 2.0}, Case{0.7, 0.0, 0.4, 2.5}, Case{0.9, 0.35, -0.6, 1.8}, Case{0, 0, 0, 1}}) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    const double w0 = torsp_test(c.k, c.kp, c.tau, c.s);
    const double w1 = torsp_test1(c.k, c.kp, c.tau, c.s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(w0, 1e-7) << out;
    EXPECT_LT(w1, 1e-7) << out;
    const double d = c.s * std::sqrt(c.k * c.k + (c.k + c.kp * c.s) * (c.k + c.kp * c.s) + 2 * c.tau * c.tau);
    const std::size_t at = out.find("d=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::atof(out.c_str() + at + 2), d, 1e-8);
    const std::size_t x1 = out.find("|x1| = ");
    ASSERT_NE(x1, std::string::npos);
    EXPECT_NEAR(std::atof(out.c_str() + x1 + 7), std::fabs(c.k + c.kp * c.s), 1e-7) << out;
    // T of the printed frame against the closed-form circle.
    if (c.kp == 0.0 && c.tau == 0.0 && c.k > 0.0) {
      const std::size_t t = out.find("T: ");
      ASSERT_NE(t, std::string::npos);
      char* next = nullptr;
      const double tx = std::strtod(out.c_str() + t + 3, &next);
      const double ty = std::strtod(next, nullptr);
      EXPECT_NEAR(tx, std::cos(c.k * c.s), 1e-8);
      EXPECT_NEAR(ty, std::sin(c.k * c.s), 1e-8);
    }
    // Three parameters, each with the position row and three frame rows, each followed by its differences.
    int rows = 0;
    for (std::size_t p = out.find("\nd:  "); p != std::string::npos; p = out.find("\nd:  ", p + 1)) {
      ++rows;
      char* next = nullptr;
      const char* q = out.c_str() + p + 4;
      for (int k = 0; k < 3; ++k) {
        EXPECT_LT(std::fabs(std::strtod(q, &next)), 1e-7) << out;
        q = next;
      }
    }
    EXPECT_EQ(rows, 12);
  }
}

}  // namespace
}  // namespace qv
