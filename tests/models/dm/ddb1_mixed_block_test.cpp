// The DDb1 pair block of a one-orbital and a four-orbital atom: closed forms
// along the axes, the trace identity and the s-p sign under exchange, and
// every variable and coordinate form against central differences of the form
// it differentiates; forward and adjoint forms against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "models/dm/density_optimisation/dm_ddb01.hpp"

namespace qv {
namespace {

constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
constexpr double kDiff = 1e-5, kTol = 1e-8;

TEST(DmDDb1MixedBlock, ClosedForms) {
  struct Case {
    double h, cs[2], R1[3], R2[3];
    std::vector<double> B;
  };
  const Case cases[] = {
      {0.8, {0.6, 0.8}, {0, 0, 1}, {0, 0, 0}, {0.2304, 0.3072, 0.4096, 0, 0, 0, 0, 0, 0, 0}},
      {0.8, {0.6, 0.8}, {1, 0, 0}, {0, 0, 0}, {0.2304, 0, 0, 0.3072, 0, 0.4096, 0, 0, 0, 0}},
      {0.8, {0.6, 0.8}, {0, 0, 0}, {0, 0, 1}, {0.2304, -0.3072, 0.4096, 0, 0, 0, 0, 0, 0, 0}},
      {0.5, {1, 0}, {0.3, -1, 2}, {0, 0, 0}, {0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // s only
      {0.5, {0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25}},     // p along y only
  };
  for (const Case& c : cases) {
    double q1, B[10];
    dm_ddb01(&q1, B, &c.h, c.cs, c.R1, c.R2);
    EXPECT_NEAR(q1, c.h * c.h, 1e-15);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(B[k], c.B[k], 1e-15) << k;
  }
}

// A generic state and two directions.
struct State {
  double h = 0.74, th = 1.05, R1[3] = {0.4, -0.6, 1.3}, R2[3] = {-0.2, 0.5, 0.1};
  double cs[2];
  void set() {
    cs[0] = std::cos(th);
    cs[1] = std::sin(th);
  }
  State() { set(); }
};
constexpr double kDh = 0.3, kDth = -0.7, kEh = -0.45, kEth = 0.55, kW1 = 0.9;
// W[0] is large so that a coordinate form reading it would show.
constexpr double kWb[10] = {5.0, 0.3, -0.2, 0.15, 0.4, 0.25, -0.35, 0.1, -0.05, 0.6};

using Form = std::function<std::vector<double>(const State&)>;

// Central difference of f along variable c: 0 h, 1 th, 2..4 R1, 5 the
// direction (dh, dth), 6 the direction (eh, eth).
std::vector<double> differ(const Form& f, const State& s, int c) {
  State p = s, m = s;
  auto move = [c](State& x, double t) {
    if (c == 0) x.h += t;
    if (c == 1) x.th += t;
    if (c >= 2 && c <= 4) x.R1[c - 2] += t;
    if (c == 5) x.h += t * kDh, x.th += t * kDth;
    if (c == 6) x.h += t * kEh, x.th += t * kEth;
    x.set();
  };
  move(p, kDiff);
  move(m, -kDiff);
  std::vector<double> a = f(p), b = f(m);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

void expect_near(const std::vector<double>& a, const std::vector<double>& b, double tol, const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tol * (1 + std::fabs(b[k]))) << what << " " << k;
}

// q1 then B.
std::vector<double> block(const State& s) {
  std::vector<double> v(11);
  dm_ddb01(&v[0], &v[1], &s.h, s.cs, s.R1, s.R2);
  return v;
}
std::vector<double> forward(const State& s) {
  std::vector<double> v(11);
  dm_dxb01(&v[0], &v[1], &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  return v;
}
double contract(const double* B) {
  double s = 0;
  for (int k = 0; k < 10; ++k) s += kF[k] * kWb[k] * B[k];
  return s;
}
std::vector<double> phi(const State& s) {
  const std::vector<double> b = block(s);
  return {kW1 * b[0] + contract(&b[1])};
}
std::vector<double> adjoint(const State& s) {
  std::vector<double> g(2, 0.0);
  dm_dgb01(&kW1, kWb, &g[0], &g[1], &s.h, s.cs, s.R1, s.R2);
  return g;
}
std::vector<double> second(const State& s) {
  std::vector<double> g(2, 0.0);
  dm_dyb01(&kW1, kWb, &g[0], &g[1], &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  return g;
}
// Coordinate-dependent parts of the forms (no w1 term).
std::vector<double> wb(const State& s) { return {contract(&block(s)[1])}; }
std::vector<double> wbd(const State& s) { return {contract(&forward(s)[1])}; }
std::vector<double> coord_grad(const State& s) {
  std::vector<double> g(3);
  dm_ddb01g(kWb, g.data(), &s.h, s.cs, s.R1, s.R2);
  return g;
}
std::vector<double> coord_grad_d(const State& s) {
  std::vector<double> g(3);
  dm_dgb01g(kWb, g.data(), &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  return g;
}

// Row c of a packed 3x3 matrix.
std::vector<double> row(const double* H, int c) {
  std::vector<double> r(3);
  for (int j = 0; j < 3; ++j) r[j] = H[c >= j ? c * (c + 1) / 2 + j : j * (j + 1) / 2 + c];
  return r;
}

TEST(DmDDb1MixedBlock, VariableForms) {
  const State s;
  // Forward forms: the first and mixed second directional derivatives.
  expect_near(forward(s), differ(block, s, 5), kTol, "dxb01");
  std::vector<double> dd(11);
  dm_dxxb01(&dd[0], &dd[1], &s.h, s.cs, &kDh, &kDth, &kEh, &kEth, s.R1, s.R2);
  expect_near(dd, differ(forward, s, 6), kTol, "dxxb01");
  // Adjoint: the gradient of Phi, and <g, d> = w1 q1' + <W, B'>.
  const std::vector<double> g = adjoint(s), f = forward(s);
  expect_near(g, {differ(phi, s, 0)[0], differ(phi, s, 1)[0]}, kTol, "dgb01");
  EXPECT_NEAR(g[0] * kDh + g[1] * kDth, kW1 * f[0] + contract(&f[1]), 1e-13);
  // The Hessian of Phi along d, and its derivative along e.
  expect_near(second(s), differ(adjoint, s, 5), kTol, "dyb01");
  std::vector<double> t(2, 0.0);
  dm_dyxb01(&kW1, kWb, &t[0], &t[1], &s.h, s.cs, &kDh, &kDth, &kEh, &kEth, s.R1, s.R2);
  expect_near(t, differ(second, s, 6), kTol, "dyxb01");
  // Line terms along h + t dh.
  std::vector<double> q(3), L(30);
  dm_dd2b01(q.data(), L.data(), &s.h, &kDh, s.cs, s.R1, s.R2);
  const std::vector<double> b = block(s);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(L[k], b[1 + k], 1e-15);
  EXPECT_NEAR(q[0], b[0], 1e-15);
  const std::vector<double> f1 = differ(block, s, 0);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(L[10 + k], kDh * f1[1 + k], kTol);
    EXPECT_NEAR(L[20 + k], 2 * kDh * kDh * b[1 + k] / (s.h * s.h), 1e-14);
  }
  EXPECT_NEAR(q[1], 2 * s.h * kDh, 1e-15);
  EXPECT_NEAR(q[2], 2 * kDh * kDh, 1e-15);
  // The trace of B is h^2 and of B' is 2 h dh, whatever the angle and bond.
  EXPECT_NEAR(b[1] + b[3] + b[6] + b[10], s.h * s.h, 1e-15);
  EXPECT_NEAR(f[1] + f[3] + f[6] + f[10], 2 * s.h * kDh, 1e-15);
  // The adding forms add.
  std::vector<double> twice = g;
  dm_dgb01(&kW1, kWb, &twice[0], &twice[1], &s.h, s.cs, s.R1, s.R2);
  expect_near(twice, {2 * g[0], 2 * g[1]}, 1e-15, "adds");
}

TEST(DmDDb1MixedBlock, CoordinateForms) {
  const State s;
  double X[30], Xd[30], H[6], Hd[6], Xh[3], Xth[3], Yh[3], Yth[3];
  dm_ddb01x(X, &s.h, s.cs, s.R1, s.R2);
  dm_dxb01x(Xd, &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  dm_ddb01h(kWb, H, &s.h, s.cs, s.R1, s.R2);
  dm_dgb01h(kWb, Hd, &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  dm_dgb01x(kWb, Xh, Xth, &s.h, s.cs, s.R1, s.R2);
  dm_dyb01x(kWb, Yh, Yth, &s.h, s.cs, &kDh, &kDth, s.R1, s.R2);
  const std::vector<double> g = coord_grad(s), gd = coord_grad_d(s);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> db = differ(block, s, 2 + c), df = differ(forward, s, 2 + c);
    EXPECT_EQ(X[10 * c], 0.0);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(X[10 * c + k], db[1 + k], kTol) << c << " " << k;
      EXPECT_NEAR(Xd[10 * c + k], df[1 + k], kTol) << c << " " << k;
    }
    EXPECT_NEAR(X[10 * c] + X[10 * c + 2] + X[10 * c + 5] + X[10 * c + 9], 0.0, 1e-14);
    EXPECT_NEAR(g[c], differ(wb, s, 2 + c)[0], kTol);
    EXPECT_NEAR(gd[c], differ(wbd, s, 2 + c)[0], kTol);
    expect_near(row(H, c), differ(coord_grad, s, 2 + c), kTol, "ddb01h");
    expect_near(row(Hd, c), differ(coord_grad_d, s, 2 + c), kTol, "dgb01h");
    const std::vector<double> da = differ(adjoint, s, 2 + c), ds = differ(second, s, 2 + c);
    EXPECT_NEAR(Xh[c], da[0], kTol);
    EXPECT_NEAR(Xth[c], da[1], kTol);
    EXPECT_NEAR(Yh[c], ds[0], kTol);
    EXPECT_NEAR(Yth[c], ds[1], kTol);
  }
  // At h = 0 nothing moves with the positions or the angle; d2B/dh2 = 2U.
  State z;
  z.h = 0;
  dm_ddb01x(X, &z.h, z.cs, z.R1, z.R2);
  for (double x : X) EXPECT_EQ(x, 0.0);
  const std::vector<double> gz = adjoint(z);
  EXPECT_EQ(gz[0], 0.0);
  EXPECT_EQ(gz[1], 0.0);
  std::vector<double> d2(11);
  const double one = 1;
  dm_dxxb01(&d2[0], &d2[1], &z.h, z.cs, &one, &kDth, &one, &kEth, z.R1, z.R2);
  State u;
  u.h = 1;
  const std::vector<double> U = block(u);
  for (int k = 1; k < 11; ++k) EXPECT_NEAR(d2[k], 2 * U[k], 1e-15);
}

}  // namespace
}  // namespace qv
