// Per-l block eigenproblems against their defining equations: A x = e S x
// with S-normalised x (weights leave e unchanged), natural functions of a
// density block (S D S x = n S x, descending, largest coefficient positive),
// and rotations within groups that keep each group's span and diagonalise
// the reference there.
#include "molbf/block_diagonalisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using namespace qv_test;

class BlockDiagonalisation : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

constexpr int K = 4;

TEST_F(BlockDiagonalisation, GeneralisedAndNatural) {
  std::mt19937 g(3);
  const Matrix S = random_spd(K, g);
  Matrix A = random_matrix(K, K, g);
  for (int i = 0; i < K; ++i)
    for (int j = 0; j < i; ++j) A[j + K * i] = A[i + K * j];
  std::vector<double> Sp = pack(S, K), Ap = pack(A, K);
  const int32_t L[1] = {0}, n0[1] = {K};
  const int32_t* n[1] = {n0};
  for (int order : {0, 1}) {
    std::vector<double> e1(K), e2(K), c(K * K), c2(K * K);
    double* pa[1] = {Ap.data()};
    double* ps[1] = {Sp.data()};
    double* pc[1] = {c.data()};
    double* pe[1] = {e1.data()};
    double** tA[1] = {pa};
    double** tS[1] = {ps};
    double** tC[1] = {pc};
    double** tE[1] = {pe};
    mbf_cdiag(tC, tE, tA, tS, n, nullptr, nullptr, nullptr, L, nullptr, 1, 0, order);
    // The operator: A, or S A S for natural functions.
    const Matrix Op = order == 0 ? A : mul(S, mul(A, S, K, K, K), K, K, K);
    for (int j = 0; j < K; ++j) {
      const Matrix x(c.begin() + K * j, c.begin() + K * (j + 1));
      const Matrix Ax = mul(Op, x, K, K, 1), Sx = mul(S, x, K, K, 1);
      for (int i = 0; i < K; ++i) EXPECT_NEAR(Ax[i], e1[j] * Sx[i], 1e-11) << order << " " << j;
      EXPECT_NEAR(tmul(x, Sx, K, 1, 1)[0], 1.0, 1e-12);
      if (j > 0) {
        EXPECT_TRUE(order == 0 ? e1[j] >= e1[j - 1] : e1[j] <= e1[j - 1]);
      }
      if (order == 1) {
        double big = 0.0;
        for (double q : x)
          if (std::fabs(q) > std::fabs(big)) big = q;
        EXPECT_GT(big, 0.0);
      }
    }
    // A weight divides A and S alike: e unchanged for A x = e S x.
    if (order == 0) {
      const double W[1] = {2.5};
      double* pc2[1] = {c2.data()};
      double* pe2[1] = {e2.data()};
      double** tC2[1] = {pc2};
      double** tE2[1] = {pe2};
      mbf_cdiag(tC2, tE2, tA, tS, n, nullptr, nullptr, nullptr, L, W, 1, 0, 0);
      for (int j = 0; j < K; ++j) EXPECT_NEAR(e2[j], e1[j], 1e-12);
    }
  }
}

TEST_F(BlockDiagonalisation, RotationsWithinGroups) {
  std::mt19937 g(8);
  Matrix A = random_matrix(K, K, g);
  for (int i = 0; i < K; ++i)
    for (int j = 0; j < i; ++j) A[j + K * i] = A[i + K * j];
  std::vector<double> Ap = pack(A, K);
  const Matrix C0 = random_matrix(K, K, g);  // row j: function j
  const int32_t L[1] = {0}, n0[1] = {K}, c0[1] = {1}, o0[1] = {1}, v0[1] = {1};
  const int32_t *n[1] = {n0}, *c[1] = {c0}, *o[1] = {o0}, *v[1] = {v0};
  // Groups: core 0 {0, 1}, {2}, {3}; core 1 {0}, {1}, {2}, {3}; without v {0, 1}, {2, 3}.
  const struct {
    int core;
    bool with_v;
    std::vector<int> sizes;
  } cases[] = {{0, true, {2, 1, 1}}, {1, true, {1, 1, 1, 1}}, {0, false, {2, 2}}};
  for (const auto& k : cases) {
    std::vector<double> Cb(C0.begin(), C0.end()), e(K);
    double* pc[1] = {Cb.data()};
    double* pa[1] = {Ap.data()};
    double* pe[1] = {e.data()};
    double** tC[1] = {pc};
    double** tA[1] = {pa};
    double** tE[1] = {pe};
    mbf_cdiag(tC, tE, tA, nullptr, n, c, o, k.with_v ? v : nullptr, L, nullptr, 1, k.core, 0);
    // Functions as columns: F(:, j) = row j.
    Matrix F(K * K), F0(K * K);
    for (int j = 0; j < K; ++j)
      for (int q = 0; q < K; ++q) F[q + K * j] = Cb[j * K + q], F0[q + K * j] = C0[j * K + q];
    const Matrix R = tmul(F, mul(A, F, K, K, K), K, K, K);
    int r0 = 0;
    for (int size : k.sizes) {
      for (int i = r0; i < r0 + size; ++i) {
        EXPECT_NEAR(e[i], R[i + K * i], 1e-12);
        for (int j = r0; j < r0 + size; ++j)
          if (i != j) {
            EXPECT_NEAR(R[i + K * j], 0.0, 1e-11);
          }
        // Still in the span of the group's original functions: the residual
        // of its least-squares fit by them vanishes.
        Matrix G(size * size), b(size);
        for (int p = 0; p < size; ++p) {
          for (int q = 0; q < size; ++q) {
            double s = 0.0;
            for (int t = 0; t < K; ++t) s += F0[t + K * (r0 + p)] * F0[t + K * (r0 + q)];
            G[p + size * q] = s;
          }
          double s = 0.0;
          for (int t = 0; t < K; ++t) s += F0[t + K * (r0 + p)] * F[t + K * i];
          b[p] = s;
        }
        const Matrix y = mul(matrix_power(G, size, -1.0), b, size, size, 1);
        for (int t = 0; t < K; ++t) {
          double fit = 0.0;
          for (int p = 0; p < size; ++p) fit += F0[t + K * (r0 + p)] * y[p];
          EXPECT_NEAR(fit, F[t + K * i], 1e-10);
        }
      }
      r0 += size;
    }
  }
  const int32_t big[1] = {3};
  const int32_t* cb[1] = {big};
  std::vector<double> Cb(C0.begin(), C0.end());
  double* pc[1] = {Cb.data()};
  double* pa[1] = {Ap.data()};
  double** tC[1] = {pc};
  double** tA[1] = {pa};
  QV_EXPECT_STOP(mbf_cdiag(tC, nullptr, tA, nullptr, n, cb, o, v, L, nullptr, 1, 0, 0),
                 "mbf_cdiag: row 1, l = 0: 5 grouped functions of 4");
}

// One atom, s 2 and p 2 radial functions (basis: s0 s1, then p0 x y z, p1 x y z).
TEST_F(BlockDiagonalisation, NaturalFunctionsOfAnAtomDensity) {
  std::mt19937 g(21);
  const int32_t L[1] = {1}, n0[2] = {2, 2};
  const int32_t* n[1] = {n0};
  const int N = 8;
  // Radial overlaps per l and S-orthonormal radial functions x with occupations.
  const Matrix Ss = random_spd(2, g), Sp = random_spd(2, g);
  const Matrix Xs = matrix_power(Ss, 2, -0.5), Xp = matrix_power(Sp, 2, -0.5);
  const double occ_s[2] = {1.9, 0.1}, occ_p[2] = {0.4, 1.2};
  Matrix S(N * N, 0.0), D(N * N, 0.0);
  auto put = [&](Matrix& M, int i, int j, double x) { M[i + N * j] = x; };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      put(S, i, j, Ss[i + 2 * j]);
      double ds = 0.0, dp = 0.0;
      for (int k = 0; k < 2; ++k) ds += occ_s[k] * Xs[i + 2 * k] * Xs[j + 2 * k];
      for (int k = 0; k < 2; ++k) dp += occ_p[k] * Xp[i + 2 * k] * Xp[j + 2 * k];
      put(D, i, j, ds);
      for (int c = 0; c < 3; ++c) {
        put(S, 2 + 3 * i + c, 2 + 3 * j + c, Sp[i + 2 * j]);
        put(D, 2 + 3 * i + c, 2 + 3 * j + c, dp);
      }
    }
  const std::vector<double> Spk = pack(S, N), Dpk = pack(D, N);
  double cs[4], cp[4], es[2], ep[2];
  double* pc[2] = {cs, cp};
  double* pe[2] = {es, ep};
  double** C[1] = {pc};
  double** E[1] = {pe};
  mbf_c1d(C, E, Dpk.data(), Spk.data(), n, L, 1);
  EXPECT_NEAR(es[0], 1.9, 1e-12);
  EXPECT_NEAR(es[1], 0.1, 1e-12);
  EXPECT_NEAR(ep[0], 1.2, 1e-12);
  EXPECT_NEAR(ep[1], 0.4, 1e-12);
  // The functions are the x's (up to sign): |<x|S|c>| = 1.
  const double* want[4] = {&Xs[0], &Xs[2], &Xp[2], &Xp[0]};
  const double* got[4] = {cs, cs + 2, cp, cp + 2};
  const Matrix* metric[4] = {&Ss, &Ss, &Sp, &Sp};
  for (int f = 0; f < 4; ++f) {
    double s = 0.0;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) s += want[f][i] * (*metric[f])[i + 2 * j] * got[f][j];
    EXPECT_NEAR(std::fabs(s), 1.0, 1e-12) << f;
  }
}

}  // namespace
}  // namespace qv
