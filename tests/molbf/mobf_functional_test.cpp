// The MoBF functional on two random atoms (s 3, p 2 with a core s and
// occupied s, p; s 2 with an occupied s): gradient and Hessian columns
// against central differences of the parameters (the check routine), with
// and without virtual combinations to choose (q = 2, q = 0), and the
// identities of the rotations; the optimiser reaching a stationary point.
// The single-level form: closed-form turns of two columns, orthogonality,
// the first-order change, its gradient and curvature terms against central
// differences.
#include "molbf/mobf_functional.hpp"

#include "molbf/mobf_analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::mobf_functional_test {
namespace {

using namespace qv_test;

const int32_t n0[2] = {3, 2}, c0[2] = {1, 0}, o0[2] = {1, 1};
const int32_t n1[1] = {2}, c1[1] = {0}, o1[1] = {1};
const int32_t* n[2] = {n0, n1};
const int32_t* c[2] = {c0, c1};
const int32_t* o[2] = {o0, o1};
const int32_t L[2] = {1, 0};
constexpr int N = 11, Nc = 1, No = 5;

struct System {
  std::vector<std::vector<double>> store;
  double* S0[2];
  double* S1[1];
  double* Q0[2];
  double* Q1[1];
  double** S[2] = {S0, S1};
  double** Q[2] = {Q0, Q1};
  std::vector<double> X;
  System() {
    std::mt19937 g(54115);
    const int sizes[3] = {3, 2, 2};
    for (int b = 0; b < 3; ++b) store.push_back(pack(random_spd(sizes[b], g), sizes[b]));
    for (int b = 0; b < 3; ++b) store.push_back(random_matrix(sizes[b], sizes[b], g));
    S0[0] = store[0].data(), S0[1] = store[1].data(), S1[0] = store[2].data();
    Q0[0] = store[3].data(), Q0[1] = store[4].data(), Q1[0] = store[5].data();
    X = random_matrix(N, N - Nc, g);
  }
};

std::vector<double> identity_U(int q, int r) {
  const int nv = q + r;
  std::vector<double> U(static_cast<size_t>(No) * No + static_cast<size_t>(nv) * nv, 0.0);
  for (int i = 0; i < No; ++i) U[i * No + i] = 1.0;
  for (int i = 0; i < nv; ++i) U[No * No + i * nv + i] = 1.0;
  return U;
}

TEST(MobfFunctional, DerivativesAgainstCentralDifferences) {
  const System s;
  for (int q : {2, 0})
    for (double ws : {0.0, 0.4}) {
      const int r = N - Nc - No;
      const std::vector<double> U = identity_U(q, r);
      // X holds the p + q + r orbitals after the core: p = No - q.
      testing::internal::CaptureStdout();
      const double worst = mobf_Es_test(s.X.data(), U.data(), ws, s.S, s.Q, n, c, o, L, q, r, 2);
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_LT(worst, 1e-6) << "q " << q << " ws " << ws << "\n" << out.substr(0, 2000);
      EXPECT_NE(out.find("g(   1) = "), std::string::npos);
      EXPECT_NE(out.find("d: max="), std::string::npos);
      EXPECT_EQ(out.find("nan"), std::string::npos);
    }
}

TEST(MobfFunctional, RotationIdentities) {
  const System s;
  const int q = 2, r = N - Nc - No, p = No - q;
  const std::vector<double> U = identity_U(q, r);
  const int nx = No * (No - 1) / 2 + q * r;
  std::vector<double> x(nx, 0.0), V(U.size()), Y(static_cast<size_t>(N) * No), dY(Y.size(), 1.0);
  for (int mode : {1, 0}) {
    mobf_Ux(V.data(), U.data(), x.data(), p, q, r, mode);
    EXPECT_EQ(V, U) << mode;
  }
  mobf_Cx(dY.data(), s.X.data(), U.data(), x.data(), N, p, q, r);
  for (double d : dY) EXPECT_EQ(d, 0.0);
  // U = 1: Y = [X_occ, X_virt(:, 0..q-1)], the first No columns of X.
  mobf_C(Y.data(), s.X.data(), U.data(), N, p, q, r);
  for (size_t i = 0; i < Y.size(); ++i) EXPECT_EQ(Y[i], s.X[i]);
  // A step keeps both blocks orthogonal.
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  for (double& v : x) v = u(g);
  mobf_Ux(V.data(), U.data(), x.data(), p, q, r, 1);
  for (int b = 0; b < 2; ++b) {
    const int m = b == 0 ? No : q + r;
    const double* B = V.data() + (b == 0 ? 0 : No * No);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        double d = 0.0;
        for (int k = 0; k < m; ++k) d += B[i * m + k] * B[j * m + k];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-13);
      }
  }
}

TEST(MobfFunctional, OptimiserReachesAStationaryPoint) {
  memm(nullptr, uint64_t{1} << 22, 0);  // the eigen-solver's scratch
  const System s;
  const int q = 2, r = N - Nc - No, p = No - q;
  std::vector<double> U = identity_U(q, r);
  const int nx = No * (No - 1) / 2 + q * r;
  std::vector<double> g(nx);
  double f0 = 0.0, f = 0.0;
  mobf_Es(&f0, g.data(), nullptr, nullptr, s.X.data(), U.data(), 0.0, s.S, s.Q, n, c, o, L, q, r, 2, 0);
  testing::internal::CaptureStdout();
  mobf_opt2(s.X.data(), U.data(), s.S, s.Q, n, c, 0.0, 0.125, 9.5367431640625e-07, o, L, q, r, 2, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" conv!"), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  mobf_Es(&f, g.data(), nullptr, nullptr, s.X.data(), U.data(), 0.0, s.S, s.Q, n, c, o, L, q, r, 2, 0);
  EXPECT_LT(f, f0 - 1e-3);
  for (double x : g) EXPECT_LT(std::fabs(x), 1e-8);
  (void)p;
}

// The single-level form: Y(x) of an N x (v+c) block.
struct Level {
  int N, v, c;
  int nx() const { return v * (v - 1) / 2 + c * v; }
  int cols() const { return v + c; }
};

std::vector<double> turned(const std::vector<double>& X, const std::vector<double>& x, const Level& s, int mode) {
  std::vector<double> Y(static_cast<size_t>(s.N) * s.cols());
  mobf_Cx_1(Y.data(), X.data(), x.data(), s.N, s.v, s.c, mode);
  return Y;
}

const Level kLevels[] = {{6, 3, 2}, {5, 4, 0}, {5, 1, 3}, {7, 2, 4}};

TEST(MobfSingleLevel, ZeroParametersGiveXAndNoChange) {
  std::mt19937 g(1811);
  for (const Level& s : kLevels) {
    const std::vector<double> X = random_matrix(s.N, s.cols(), g), x(s.nx() + 1, 0.0);
    for (int mode : {1, 2, 0}) EXPECT_EQ(turned(X, x, s, mode), X) << "mode " << mode;
    for (double d : turned(X, x, s, -1)) EXPECT_EQ(d, 0.0);
  }
}

// Two columns turned by one parameter t: mode 1 the rotation by
// theta = atan2(t, 1 - t^2/2) (Gram-Schmidt of 1 + K + K^2/2), mode 0 the
// columns of 1 + K, mode -1 those of K. The parameter is the valence pair
// (v = 2, c = 0: K1(0, 1) = t) or the block (v = 1, c = 1: K2(1, 0) = t):
// the signs differ.
TEST(MobfSingleLevel, TwoColumnsInClosedForm) {
  const int N = 3;
  const std::vector<double> X = {0.3, -1.2, 0.7, 0.9, 0.4, -0.5};
  for (const Level s : {Level{N, 2, 0}, Level{N, 1, 1}}) {
    const double sign = s.v == 2 ? -1.0 : 1.0;  // the sign of the first column's share of X1
    for (double t : {0.37, -1.1}) {
      const double th = std::atan2(t, 1.0 - 0.5 * t * t);
      struct Row {
        int mode;
        double a, b;  // Y0 = a X0 + sign b X1, Y1 = -sign b X0 + a X1
      };
      const Row rows[] = {{1, std::cos(th), std::sin(th)}, {0, 1.0, t}, {-1, 0.0, t}};
      for (const Row& r : rows) {
        const std::vector<double> Y = turned(X, {t}, s, r.mode);
        for (int i = 0; i < N; ++i) {
          EXPECT_NEAR(Y[i], r.a * X[i] + sign * r.b * X[N + i], 1e-14) << r.mode;
          EXPECT_NEAR(Y[N + i], -sign * r.b * X[i] + r.a * X[N + i], 1e-14) << r.mode;
        }
      }
    }
  }
}

TEST(MobfSingleLevel, ModeOneTurnsOrthonormally) {
  std::mt19937 g(2718);
  std::uniform_real_distribution<double> u(-0.6, 0.6);
  for (const Level& s : kLevels) {
    const int m = s.cols();
    std::vector<double> I(static_cast<size_t>(m) * m, 0.0), x(s.nx() + 1);
    for (int i = 0; i < m; ++i) I[i + m * i] = 1.0;
    for (double& v : x) v = u(g);
    const Level square{m, s.v, s.c};
    const std::vector<double> R = turned(I, x, square, 1);
    const Matrix RtR = tmul(R, R, m, m, m);
    EXPECT_LT(max_diff(RtR, I), 1e-14) << s.N << " " << s.v << " " << s.c;
    EXPECT_GT(max_diff(R, I), 0.1);
  }
}

// The change of mode -1 is the derivative of Y(t x) at t = 0: exact for
// mode 0 (Y is quadratic in t, so central differences are exact), to
// O(h^2) for mode 1.
TEST(MobfSingleLevel, FirstOrderChangeIsTheDerivative) {
  std::mt19937 g(3141);
  const double h = 1.0 / 65536.0;
  for (const Level& s : kLevels) {
    const std::vector<double> X = random_matrix(s.N, s.cols(), g);
    std::vector<double> x = random_matrix(1, s.nx(), g), xp(x), xm(x);
    for (size_t i = 0; i < x.size(); ++i) xp[i] = h * x[i], xm[i] = -h * x[i];
    const std::vector<double> dY = turned(X, x, s, -1);
    for (int mode : {1, 0}) {
      const std::vector<double> Yp = turned(X, xp, s, mode), Ym = turned(X, xm, s, mode);
      double worst = 0.0;
      for (size_t i = 0; i < dY.size(); ++i) worst = std::max(worst, std::fabs((Yp[i] - Ym[i]) / (2.0 * h) - dY[i]));
      EXPECT_LT(worst, mode == 0 ? 1e-10 : 1e-8) << "mode " << mode << " v " << s.v << " c " << s.c;
    }
  }
}

// mobf_Cg against central differences of f(x) = tr(G^T Y(x)(:, 0..v-1)),
// Y from mode 1; it adds to what g holds.
TEST(MobfSingleLevel, GradientAgainstCentralDifferences) {
  std::mt19937 g(5772);
  const double h = 1.0 / 65536.0;
  for (const Level& s : kLevels) {
    const std::vector<double> X = random_matrix(s.N, s.cols(), g), G = random_matrix(s.N, s.v, g);
    const int nx = s.nx();
    std::vector<double> grad(nx + 1, 1.0);
    mobf_Cg(grad.data(), G.data(), X.data(), s.N, s.v, s.c);
    auto f = [&](const std::vector<double>& x) {
      const std::vector<double> Y = turned(X, x, s, 1);
      double sum = 0.0;
      for (int i = 0; i < s.N * s.v; ++i) sum += G[i] * Y[i];
      return sum;
    };
    for (int i = 0; i < nx; ++i) {
      std::vector<double> xp(nx + 1, 0.0), xm(nx + 1, 0.0);
      xp[i] = h, xm[i] = -h;
      EXPECT_NEAR(grad[i] - 1.0, (f(xp) - f(xm)) / (2.0 * h), 1e-8) << "parameter " << i << " v " << s.v;
    }
  }
}

// mobf_Cy against central differences of mobf_Cg with G fixed while X
// turns along the direction (mode 1), for unit and random directions.
TEST(MobfSingleLevel, CurvatureAgainstDifferencesOfTheGradient) {
  std::mt19937 g(1618);
  const double h = 1.0 / 65536.0;
  for (const Level& s : kLevels) {
    const std::vector<double> X = random_matrix(s.N, s.cols(), g), G = random_matrix(s.N, s.v, g);
    const int nx = s.nx();
    std::vector<std::vector<double>> directions;
    for (int k = 0; k < nx; ++k) {
      directions.emplace_back(nx + 1, 0.0);
      directions.back()[k] = 1.0;
    }
    directions.push_back(random_matrix(1, nx + 1, g));
    for (const std::vector<double>& d : directions) {
      std::vector<double> hy(nx + 1, 0.0), gp(nx + 1, 0.0), gm(nx + 1, 0.0), xp(d), xm(d);
      for (size_t i = 0; i < d.size(); ++i) xp[i] = h * d[i], xm[i] = -h * d[i];
      mobf_Cy(hy.data(), G.data(), X.data(), d.data(), s.N, s.v, s.c);
      mobf_Cg(gp.data(), G.data(), turned(X, xp, s, 1).data(), s.N, s.v, s.c);
      mobf_Cg(gm.data(), G.data(), turned(X, xm, s, 1).data(), s.N, s.v, s.c);
      double worst = 0.0, size = 0.0;
      for (int i = 0; i < nx; ++i) {
        worst = std::max(worst, std::fabs(hy[i] - (gp[i] - gm[i]) / (2.0 * h)));
        size = std::max(size, std::fabs(hy[i]));
      }
      EXPECT_LT(worst, 1e-8) << "v " << s.v << " c " << s.c;
      EXPECT_GT(size, 1e-2);
    }
  }
}

}  // namespace
}  // namespace qv::mobf_functional_test
