// The MoBF functional on two random atoms (s 3, p 2 with a core s and
// occupied s, p; s 2 with an occupied s): gradient and Hessian columns
// against central differences of the parameters (the check routine), with
// and without virtual combinations to choose (q = 2, q = 0), and the
// identities of the rotations; the optimiser reaching a stationary point.
#include "molbf/mobf_functional.hpp"

#include "molbf/mobf_analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "molbf/dense_reference.hpp"

namespace qv {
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

}  // namespace
}  // namespace qv
