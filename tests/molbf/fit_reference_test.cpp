// Reference errors of one molecule against the dense inverse of its metric,
// and the accumulated element blocks against explicit component averages
// (two atoms of one element add into the same block).
#include "molbf/fit_reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

class FitReference : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
};

// Element 8: s 2, p 1 primitives; element 1: s 2. Molecule O H H: N_f = 9.
struct Fit {
  int32_t L[9] = {-1, 0, -1, -1, -1, -1, -1, -1, 1};
  int32_t n1[1] = {2}, n8[2] = {2, 1};
  const int32_t* n[9] = {nullptr, n1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n8};
  const int32_t atoms[3] = {8, 1, 1};
  static constexpr int nf = 9;
  // First function of each atom's l = 0 block in the basis, and p at 2..4.
  const int s0[3] = {0, 5, 7};
};

double quad(const Matrix& M, const double* x, const double* y, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s += x[i] * M[i + static_cast<size_t>(n) * j] * y[j];
  return s;
}

TEST_F(FitReference, ErrorsAndBlocksMatchTheDenseInverse) {
  Fit f;
  const int nf = Fit::nf;
  std::mt19937 g(2024);
  const Matrix A = random_spd(nf, g);
  const std::vector<double> Ap = pack(A, nf);
  const Matrix V = random_matrix(nf, 4, g);
  const Matrix Ai = matrix_power(A, nf, -1.0);
  const double w = 0.7, w1 = 0.4;
  std::vector<double> c0H{0.3, -0.2}, c0O{0.5, 0.1};  // function 0 of the C0 blocks (2 x 2)
  c0H.resize(4, 0.0);
  c0O.resize(4, 0.0);
  const double* C0[9] = {nullptr, c0H.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c0O.data()};
  std::vector<double> P1(3, 0.0), P8s(3, 0.0), P8p(1, 0.0), S1(3, 0.0), S8s(3, 0.0), S8p(1, 0.0);
  double* p1[1] = {P1.data()};
  double* p8[2] = {P8s.data(), P8p.data()};
  double* t1[1] = {S1.data()};
  double* t8[2] = {S8s.data(), S8p.data()};
  double** P[9] = {nullptr, p1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, p8};
  double** S[9] = {nullptr, t1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, t8};
  double err[2];
  mdf_DJm(err, P, S, C0, Ap.data(), V.data(), w, w1, f.atoms, f.L, f.n, 3);
  const double* v = V.data();
  EXPECT_NEAR(err[0], 0.5 * quad(Ai, v, v, nf), 1e-12);
  double e1 = 0.0;
  for (int k = 1; k < 4; ++k) e1 += quad(Ai, v + k * nf, v + k * nf, nf);
  EXPECT_NEAR(err[1], e1 / 6.0, 1e-12);

  // Dense c_k and M = sum c_k c_k^T.
  Matrix X = mul(Ai, V, nf, nf, 4);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 2; ++k) X[static_cast<size_t>(f.s0[a] + k)] -= (a == 0 ? c0O : c0H)[static_cast<size_t>(k)];
  for (int i = nf; i < 4 * nf; ++i) X[static_cast<size_t>(i)] *= std::sqrt(w1 / 3.0);
  auto M = [&](int i, int j) {
    double s = 0.0;
    for (int q = 0; q < 4; ++q) s += X[static_cast<size_t>(i + nf * q)] * X[static_cast<size_t>(j + nf * q)];
    return s;
  };
  auto Ael = [&](int i, int j) { return A[static_cast<size_t>(i + nf * j)]; };
  // s blocks (packed 2 x 2): O from functions 0, 1; H from both H atoms.
  for (int k = 0; k < 2; ++k)
    for (int q = 0; q <= k; ++q) {
      const int ip = k * (k + 1) / 2 + q;
      EXPECT_NEAR(P8s[static_cast<size_t>(ip)], w * M(k, q), 1e-12);
      EXPECT_NEAR(S8s[static_cast<size_t>(ip)], w * Ael(k, q), 1e-12);
      EXPECT_NEAR(P1[static_cast<size_t>(ip)], w * (M(5 + k, 5 + q) + M(7 + k, 7 + q)), 1e-12);
      EXPECT_NEAR(S1[static_cast<size_t>(ip)], w * (Ael(5 + k, 5 + q) + Ael(7 + k, 7 + q)), 1e-12);
    }
  // p block: the average over the three components 2, 3, 4.
  EXPECT_NEAR(P8p[0], w * (M(2, 2) + M(3, 3) + M(4, 4)) / 3.0, 1e-12);
  EXPECT_NEAR(S8p[0], w * (Ael(2, 2) + Ael(3, 3) + Ael(4, 4)) / 3.0, 1e-12);
}

TEST_F(FitReference, ErrorsAloneTouchNoBlocks) {
  Fit f;
  const int nf = Fit::nf;
  std::mt19937 g(7);
  const Matrix A = random_spd(nf, g);
  const std::vector<double> Ap = pack(A, nf);
  // V = A x: the errors are x^T A x / 2 and the polarisation sum / 6.
  const Matrix x = random_matrix(nf, 4, g);
  const Matrix V = mul(A, x, nf, nf, 4);
  double err[2] = {-1.0, -1.0};
  mdf_DJm(err, nullptr, nullptr, nullptr, Ap.data(), V.data(), 1.0, 1.0, f.atoms, f.L, f.n, 3);
  EXPECT_NEAR(err[0], 0.5 * quad(A, x.data(), x.data(), nf), 1e-11);
  double e1 = 0.0;
  for (int k = 1; k < 4; ++k) e1 += quad(A, x.data() + k * nf, x.data() + k * nf, nf);
  EXPECT_NEAR(err[1], e1 / 6.0, 1e-11);
}

}  // namespace
}  // namespace qv
