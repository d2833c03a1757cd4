// The orbital response against central differences of the generalised
// eigenpairs of (F + h F', S + h S'), solved here with the Jacobi solver, the
// guarded denominator of a degenerate pair, and the greedy dealing by cost
// worked by hand.
#include "molbf/orbital_response.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"

namespace qv::orbital_response_test {
namespace {

using namespace qv_test;

constexpr int n = 4;

// Eigenpairs of F c = e S c, ascending, c^T S c = 1, the sign of c_r fixed
// by its component r positive.
void generalised(const Matrix& F, const Matrix& S, std::vector<double>& e, Matrix& C) {
  const Matrix X = matrix_power(S, n, -0.5);
  std::vector<double> w;
  Matrix V;
  jacobi_eigen(mul(X, mul(F, X, n, n, n), n, n, n), n, w, V);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return w[a] < w[b]; });
  const Matrix XV = mul(X, V, n, n, n);
  e.assign(n, 0.0);
  C.assign(n * n, 0.0);
  for (int k = 0; k < n; ++k) {
    e[k] = w[order[k]];
    const double sign = XV[k + n * order[k]] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < n; ++i) C[i + n * k] = sign * XV[i + n * order[k]];
  }
}

TEST(OrbitalResponse, MatchesDifferencesOfTheEigenpairs) {
  std::mt19937 g(11);
  // Orbital basis: S = 1, F = diag(e).
  const std::vector<double> e0 = {-1.0, -0.25, 0.5, 2.0};
  Matrix dF = random_matrix(n, n, g), dS = random_matrix(n, n, g);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) dF[j + n * i] = dF[i + n * j], dS[j + n * i] = dS[i + n * j];
  std::vector<double> U(n * n), de(n);
  divFSoo(U.data(), de.data(), pack(dS, n).data(), pack(dF, n).data(), e0.data(), n, kDivFSooGuard);
  const double h = 1e-5;
  std::vector<double> ep, em;
  Matrix Cp, Cm;
  for (int sign : {1, -1}) {
    Matrix F(n * n, 0.0), S(n * n, 0.0);
    for (int i = 0; i < n; ++i) F[i + n * i] = e0[i], S[i + n * i] = 1.0;
    for (int i = 0; i < n * n; ++i) F[i] += sign * h * dF[i], S[i] += sign * h * dS[i];
    generalised(F, S, sign > 0 ? ep : em, sign > 0 ? Cp : Cm);
  }
  for (int r = 0; r < n; ++r) {
    EXPECT_NEAR(de[r], (ep[r] - em[r]) / (2 * h), 1e-8) << r;
    for (int s = 0; s < n; ++s) EXPECT_NEAR(U[r * n + s], (Cp[s + n * r] - Cm[s + n * r]) / (2 * h), 1e-7) << s << r;
  }
}

TEST(OrbitalResponse, DegeneratePairUsesTheGuard) {
  const int m = 2;
  const double e[m] = {0.3, 0.3};
  const double dS[3] = {0.0, 0.5, 0.0}, dF[3] = {0.0, 1.0, 0.0};  // packed (0,0), (1,0), (1,1)
  double U[m * m], de[m];
  divFSoo(U, de, dS, dF, e, m, kDivFSooGuard);
  // e_0 - e_1 = 0 lies in [0, eps): +eps for the pair.
  EXPECT_DOUBLE_EQ(U[1 * m + 0], (1.0 - 0.3 * 0.5) / -kDivFSooGuard);
  EXPECT_DOUBLE_EQ(U[0 * m + 1], (1.0 - 0.3 * 0.5) / kDivFSooGuard);
  EXPECT_TRUE(std::isfinite(U[1]) && std::isfinite(U[2]));
  EXPECT_EQ(kDivFSooGuard, std::ldexp(1.0, -24));
}

TEST(OrbitalResponse, CostOptDealsLargestFirstToTheLeastLoaded) {
  const double costs[5] = {1, 5, 3, 5, 2};
  double loads[2];
  int32_t owners[5];
  cost_opt(loads, owners, costs, 5, 2);
  // 5 -> 0, 5 -> 1, 3 -> 0 (tie: first), 2 -> 1, 1 -> 1.
  EXPECT_EQ(std::vector<int32_t>(owners, owners + 5), (std::vector<int32_t>{1, 0, 0, 1, 1}));
  EXPECT_EQ(loads[0], 8.0);
  EXPECT_EQ(loads[1], 8.0);
}

}  // namespace
}  // namespace qv::orbital_response_test
