// Services of the polarised analysis on small random sets: the projection
// onto an orbital space (functions inside it keep their span and capture
// 1; completed functions lie in the allowed orbitals and come out
// orthonormal), and the expansion of per-l functions into polarised blocks
// with the alignment that then finds unit overlaps and changes nothing, and
// the turn of an atom's vectors to the eigenvectors of their population.
#include "molbf/polarised_analysis.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::polarised_analysis_test {
namespace {

using namespace qv_test;

constexpr int N = 6;

class PolarisedAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    std::mt19937 g(54118);
    Sd = random_spd(N, g);
    S = pack(Sd, N);
    // S-orthonormal orbitals: S^(-1/2) times a random rotation.
    const Matrix X = matrix_power(Sd, N, -0.5);
    Matrix A = random_matrix(N, N, g);
    std::vector<double> e;
    Matrix Q;
    jacobi_eigen(tmul(A, A, N, N, N), N, e, Q);  // an orthogonal matrix
    C = mul(X, Q, N, N, N);
  }
  // max |v^T S v' - delta| over the k vectors of V.
  double orthonormality(const std::vector<double>& V, int k) const {
    double worst = 0.0;
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        double s = 0.0;
        for (int p = 0; p < N; ++p)
          for (int q = 0; q < N; ++q) s += V[i * N + p] * Sd[p + N * q] * V[j * N + q];
        worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
      }
    return worst;
  }
  // Largest coefficient of V outside the span of the first r orbitals.
  double outside(const std::vector<double>& V, int k, int r) const {
    double worst = 0.0;
    for (int f = 0; f < k; ++f) {
      std::vector<double> res(V.begin() + f * N, V.begin() + (f + 1) * N);
      for (int i = 0; i < r; ++i) {
        double s = 0.0;
        for (int p = 0; p < N; ++p)
          for (int q = 0; q < N; ++q) s += C[i * N + p] * Sd[p + N * q] * V[f * N + q];
        for (int p = 0; p < N; ++p) res[p] -= s * C[i * N + p];
      }
      for (double x : res) worst = std::max(worst, std::fabs(x));
    }
    return worst;
  }
  Matrix Sd, C;
  std::vector<double> S;
};

TEST_F(PolarisedAnalysis, ProjectionInsideTheSpaceKeepsItsSpan) {
  // Two functions made of the first two orbitals: projected onto those
  // orbitals they capture 1 and stay in their span.
  std::vector<double> B(2 * N), out(2 * N);
  for (int p = 0; p < N; ++p) {
    B[p] = 0.8 * C[p] + 0.3 * C[N + p];
    B[N + p] = -0.2 * C[p] + 0.9 * C[N + p];
  }
  const int32_t counts[1] = {2};
  testing::internal::CaptureStdout();
  mbf_atBnm(out.data(), B.data(), C.data(), S.data(), counts, 1, N, 2, 2, 0);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.find("sv:"), std::string::npos);
  EXPECT_NE(text.find("sm:"), std::string::npos) << text;
  EXPECT_LT(orthonormality(out, 2), 1e-12);
  EXPECT_LT(outside(out, 2, 2), 1e-12);
}

TEST_F(PolarisedAnalysis, CompletionTakesTheAllowedOrbitalsOnly) {
  // Three random functions over two atoms (2 + 1), projected onto the first
  // two orbitals and completed from the next two.
  std::mt19937 g(5);
  const Matrix Br = random_matrix(N, 3, g);
  std::vector<double> B(Br.begin(), Br.end()), out(3 * N);
  const int32_t counts[2] = {2, 1};
  testing::internal::CaptureStdout();
  mbf_atBnm(out.data(), B.data(), C.data(), S.data(), counts, 2, N, 3, 2, 2);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("sv:"), std::string::npos);
  EXPECT_LT(outside(out, 3, 4), 1e-11);
  // Orthonormal within each atom's functions.
  std::vector<double> first(out.begin(), out.begin() + 2 * N), last(out.begin() + 2 * N, out.end());
  EXPECT_LT(orthonormality(first, 2), 1e-11);
  EXPECT_LT(orthonormality(last, 1), 1e-11);
}

TEST_F(PolarisedAnalysis, ExpandedFunctionsAlignWithThemselves) {
  // One atom, s 2 (core 1, occupied 1) and p 1 (occupied 1): m = 5.
  std::mt19937 g(9);
  const int32_t n0[2] = {2, 1}, c0[2] = {1, 0}, o0[2] = {1, 1};
  const int32_t* n[1] = {n0};
  const int32_t* c[1] = {c0};
  const int32_t* o[1] = {o0};
  const int32_t L[1] = {1};
  Matrix S0 = random_spd(2, g);
  Matrix S1 = {1.3};
  std::vector<double> S0p = pack(S0, 2), S1p = pack(S1, 1);
  // S_l-orthonormal radial functions: S0^(-1/2) and 1/sqrt(1.3).
  Matrix C0 = matrix_power(S0, 2, -0.5);
  std::vector<double> C1 = {1.0 / std::sqrt(1.3)};
  double* Cl[2] = {C0.data(), C1.data()};
  double** Ct[1] = {Cl};
  double* Sl0[2] = {S0p.data(), S1p.data()};
  double** Sl[1] = {Sl0};
  std::vector<double> block(25, 0.0), eps(5, 0.0);
  double* Cp[1] = {block.data()};
  double* ep[1] = {eps.data()};
  mbf_cnl(Cp, Ct, n, c, o, L, 1);
  // Column 0 the core s function, 1 the occupied s, 2-4 the p components.
  EXPECT_EQ(block[0], C0[0]);
  EXPECT_EQ(block[1], C0[1]);
  EXPECT_EQ(block[5 + 0], C0[2]);
  EXPECT_EQ(block[10 + 2], C1[0]);
  EXPECT_EQ(block[15 + 3], C1[0]);
  const std::vector<double> before = block;
  mbf_snl(Cp, ep, Ct, Sl, n, c, o, L, 1, 1);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(eps[i], 1.0, 1e-12) << i;
  for (int i = 0; i < 25; ++i) EXPECT_NEAR(block[i], before[i], 1e-12) << i;
}

TEST_F(PolarisedAnalysis, TurnedVectorsDiagonaliseTheirPopulation) {
  // The first m = 4 of 6 orthonormal vectors and a random space P (6 x 3):
  // the turned vectors make Y^T P P^T Y diagonal, E its diagonal in
  // decreasing order, equal to the eigenvalues of X_m^T P P^T X_m by the
  // dense reference; vectors m.. stay as they were.
  constexpr int m = 4, k = 3;
  std::mt19937 g(61);
  std::vector<double> e;
  Matrix X;
  jacobi_eigen(random_spd(N, g), N, e, X);  // column j = vector j, vector-major
  const Matrix P = random_matrix(N, k, g);
  const Matrix PX = tmul(P, X, N, k, m);  // k x m: P^T X_m
  std::vector<double> reference;
  Matrix V;
  jacobi_eigen(tmul(PX, PX, k, m, m), m, reference, V);
  std::sort(reference.begin(), reference.end(), std::greater<>());
  Matrix Y = X;
  std::vector<double> E(m, 0.0);
  mpbf_Snc1(Y.data(), E.data(), P.data(), N, m, k);
  const Matrix PY = tmul(P, Y, N, k, m);
  const Matrix pop = tmul(PY, PY, k, m, m);
  for (int i = 0; i < m; ++i) {
    EXPECT_NEAR(E[i], reference[i], 1e-12) << i;
    for (int j = 0; j < m; ++j) EXPECT_NEAR(pop[i + m * j], i == j ? E[i] : 0.0, 1e-12) << i << "," << j;
  }
  for (int i = m * N; i < N * N; ++i) EXPECT_EQ(Y[i], X[i]) << i;
}

}  // namespace
}  // namespace qv::polarised_analysis_test
