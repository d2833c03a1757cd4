// Symmetric eigen-solver on one process. References: the eigen-equation
// A v = lambda v and V^T V = 1 (to tolerances relative to the norm of A),
// matrices with prescribed eigenvalues (tests/support/spectra.hpp) against
// fixed bounds, closed forms (2 x 2, diagonal, order 1), the reconstruction
// A = Q T Q^T with Q built from the stored reflections, and the ordering
// rules (ascending, largest component positive).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "runtime/arena.hpp"
#include "support/spectra.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;

using qv_test::pk;

class EigenSolver : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 24, 0); }
};

dvec random_packed(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A(static_cast<size_t>(n) * (n + 1) / 2);
  for (auto& x : A) x = u(gen);
  return A;
}

double frobenius(const dvec& A, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) s += A[pk(i, j)] * A[pk(i, j)];
  return std::sqrt(s);
}

// A v = lambda v, V^T V = 1, ascending w, largest component of each vector positive.
void expect_eigenpairs(const dvec& A, const dvec& V, const dvec& w, int n) {
  const double tol = 1e-12 * n * std::max(1.0, frobenius(A, n));
  for (int k = 0; k < n; k++) {
    const double* v = V.data() + int64_t{k} * n;
    for (int i = 0; i < n; i++) {
      double av = 0.0;
      for (int j = 0; j < n; j++) av += A[pk(i, j)] * v[j];
      EXPECT_NEAR(av, w[k] * v[i], tol) << "n=" << n << " k=" << k << " i=" << i;
    }
    for (int l = 0; l < n; l++) {
      double s = 0.0;
      for (int i = 0; i < n; i++) s += v[i] * V[int64_t{l} * n + i];
      EXPECT_NEAR(s, k == l ? 1.0 : 0.0, 1e-11 * n) << "n=" << n << " k=" << k << " l=" << l;
    }
    if (k > 0) {
      EXPECT_LE(w[k - 1], w[k]);
    }
    int big = 0;
    for (int i = 1; i < n; i++)
      if (std::fabs(v[i]) > std::fabs(v[big]) * (1 + 1e-12)) big = i;
    EXPECT_GT(v[big], 0.0) << "n=" << n << " k=" << k;
  }
}

// Sizes 1, 2, 3, 50 and 260 (above 64 rows for four processes); both entry points.
TEST_F(EigenSolver, RandomMatricesSatisfyTheEigenEquation) {
  std::mt19937 gen(7);
  for (int n : {1, 2, 3, 50, 260}) {
    const dvec A0 = random_packed(gen, n);
    for (int entry = 0; entry < 2; entry++) {
      dvec A = A0, V(static_cast<size_t>(n) * n, -9.0), w(n, -9.0);
      if (entry == 0)
        qv::diagm(A.data(), V.data(), w.data(), n);
      else
        qv::diagonalize(A.data(), V.data(), w.data(), n);
      expect_eigenpairs(A0, V, w, n);
    }
  }
}

// Working precision whatever the order and the spectrum: exact zeros of
// multiplicity 6, values near 1e-8, tight clusters, a spread over twelve
// decades. The eigenvalues of the rounded A lie within ~n eps |A| of lambda.
TEST_F(EigenSolver, PrescribedSpectraToWorkingPrecision) {
  for (int n : {40, 150, 400}) {
    for (const qv_test::Spectrum& s : qv_test::hard_spectra(n, 100 + n)) {
      const dvec A0 = qv_test::prescribed_matrix(s.lambda, 7 * n);
      dvec A = A0, V(int64_t{n} * n), w(n);
      qv::diagm(A.data(), V.data(), w.data(), n);
      const qv_test::EigenErrors err = qv_test::eigen_errors(A0.data(), V.data(), w.data(), n);
      EXPECT_LE(err.orth, 1e-13) << s.name << " n=" << n;
      EXPECT_LE(err.resid, 1e-13) << s.name << " n=" << n;
      const double norm = std::max(std::fabs(s.lambda.front()), std::fabs(s.lambda.back()));
      for (int k = 0; k < n; k++) ASSERT_NEAR(w[k], s.lambda[k], 1e-13 * norm) << s.name << " n=" << n << " k=" << k;
    }
  }
}

// Random matrices, where orthogonality used to be lost with the order, and
// an exactly singular one: the overlap of a basis in which every function
// appears twice, [[C, C], [C, C]], with n / 2 zero eigenvalues and the
// others twice those of C.
TEST_F(EigenSolver, RandomAndDuplicatedBasisToWorkingPrecision) {
  std::mt19937 gen(8);
  for (int n : {200, 500}) {
    const dvec A0 = random_packed(gen, n);
    dvec A = A0, V(int64_t{n} * n), w(n);
    qv::diagm(A.data(), V.data(), w.data(), n);
    const qv_test::EigenErrors err = qv_test::eigen_errors(A0.data(), V.data(), w.data(), n);
    EXPECT_LE(err.orth, 1e-13) << "random n=" << n;
    EXPECT_LE(err.resid, 1e-13) << "random n=" << n;
  }
  const int h = 90, n = 2 * h;
  std::vector<double> lc(h);
  for (int k = 0; k < h; k++) lc[k] = 0.01 + 0.03 * k;
  const dvec C = qv_test::prescribed_matrix(lc, 3);
  dvec A0(n * (n + 1) / 2);
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= i; j++) A0[pk(i, j)] = C[pk(i % h, j % h)];
  dvec A = A0, V(n * n), w(n);
  qv::diagm(A.data(), V.data(), w.data(), n);
  const qv_test::EigenErrors err = qv_test::eigen_errors(A0.data(), V.data(), w.data(), n);
  EXPECT_LE(err.orth, 1e-13);
  EXPECT_LE(err.resid, 1e-13);
  for (int k = 0; k < n; k++) EXPECT_NEAR(w[k], k < h ? 0.0 : 2 * lc[k - h], 1e-13 * 2 * lc[h - 1]) << k;
}

TEST_F(EigenSolver, ClosedForms) {
  // Order 1: w = A(0, 0), V = (1).
  dvec A1 = {-3.5}, V1(1), w1(1);
  qv::diagonalize(A1.data(), V1.data(), w1.data(), 1);
  EXPECT_EQ(w1[0], -3.5);
  EXPECT_EQ(V1[0], 1.0);
  // [[2, 1], [1, 2]]: 1 with (1, -1)/sqrt 2, 3 with (1, 1)/sqrt 2; the first of
  // two equal largest components is made positive.
  dvec A2 = {2.0, 1.0, 2.0}, V2(4), w2(2);
  qv::diagm(A2.data(), V2.data(), w2.data(), 2);
  const double h = std::sqrt(0.5);
  EXPECT_NEAR(w2[0], 1.0, 4e-15);
  EXPECT_NEAR(w2[1], 3.0, 4e-15);
  const double ref2[] = {h, -h, h, h};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(V2[i], ref2[i], 4e-15) << i;
  // Eigenvector (0.6, -0.8) of the 2 x 2 [[a, b], [b, c]] built from it: the
  // dominant component is made positive, so (-0.6, 0.8).
  dvec A3 = {0.36 * 1 + 0.64 * 5, -0.48 * 1 + 0.48 * 5, 0.64 * 1 + 0.36 * 5}, V3(4), w3(2);
  qv::diagm(A3.data(), V3.data(), w3.data(), 2);
  EXPECT_NEAR(w3[0], 1.0, 1e-14);
  EXPECT_NEAR(w3[1], 5.0, 1e-14);
  EXPECT_NEAR(V3[0], -0.6, 1e-14);
  EXPECT_NEAR(V3[1], 0.8, 1e-14);
  EXPECT_NEAR(V3[2], 0.8, 1e-14);
  EXPECT_NEAR(V3[3], 0.6, 1e-14);
}

TEST_F(EigenSolver, DiagonalMatrixGivesSortedUnitVectors) {
  const int n = 5;
  const double diag[n] = {3.0, -1.0, 7.0, 0.5, -2.0};
  dvec A(n * (n + 1) / 2, 0.0), V(n * n), w(n);
  for (int i = 0; i < n; i++) A[pk(i, i)] = diag[i];
  qv::diagonalize(A.data(), V.data(), w.data(), n);
  const int order[n] = {4, 1, 3, 0, 2};
  for (int k = 0; k < n; k++) {
    EXPECT_EQ(w[k], diag[order[k]]);
    for (int i = 0; i < n; i++) EXPECT_EQ(V[k * n + i], i == order[k] ? 1.0 : 0.0) << k << " " << i;
  }
}

// Q = P_2 ... P_{n-1} from reflect3 on the unit vectors; then Q T Q^T = A,
// every u_k has u_k . u_k = 2 or is zero, u_1 = 0, and the diagonal keeps d.
TEST_F(EigenSolver, Reduce3IsAnOrthogonalSimilarity) {
  std::mt19937 gen(11);
  for (int n : {1, 2, 3, 4, 9, 30}) {
    const dvec A0 = random_packed(gen, n);
    dvec A = A0, d(n), e(n, 0.0);
    qv::reduce3(A.data(), d.data(), e.data(), n);
    for (int k = 1; k < n; k++) {
      double uu = 0.0;
      for (int j = 0; j < k; j++) uu += A[pk(k, j)] * A[pk(k, j)];
      if (k == 1 || uu == 0.0) {
        EXPECT_EQ(uu, 0.0) << "n=" << n << " k=" << k;
      } else {
        EXPECT_NEAR(uu, 2.0, 1e-14) << "n=" << n << " k=" << k;
      }
    }
    for (int k = 0; k < n; k++) EXPECT_EQ(A[pk(k, k)], d[k]);
    dvec Q(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; i++) Q[i * n + i] = 1.0;
    qv::reflect3(A.data(), Q.data(), n, n, 1);
    // Q column j = Q applied to e_j; (Q T Q^T)(a, b) = sum_ij Q(a, i) T(i, j) Q(b, j).
    for (int a = 0; a < n; a++)
      for (int b = 0; b <= a; b++) {
        double s = 0.0;
        for (int i = 0; i < n; i++) {
          s += Q[i * n + a] * d[i] * Q[i * n + b];
          if (i > 0) s += e[i] * (Q[i * n + a] * Q[(i - 1) * n + b] + Q[(i - 1) * n + a] * Q[i * n + b]);
        }
        EXPECT_NEAR(s, A0[pk(a, b)], 1e-13 * n) << "n=" << n << " (" << a << "," << b << ")";
      }
  }
}

TEST_F(EigenSolver, Reflect3ForwardThenBackwardIsTheIdentity) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 21, m = 11;  // more than one block of 8 vectors, the last one short
  dvec A = random_packed(gen, n), d(n), e(n);
  qv::reduce3(A.data(), d.data(), e.data(), n);
  dvec V0(n * m);
  for (auto& x : V0) x = u(gen);
  dvec V = V0;
  qv::reflect3(A.data(), V.data(), n, m, 1);
  double moved = 0.0;
  for (int i = 0; i < n * m; i++) moved = std::max(moved, std::fabs(V[i] - V0[i]));
  EXPECT_GT(moved, 1e-3);
  qv::reflect3(A.data(), V.data(), n, m, -1);
  for (int i = 0; i < n * m; i++) EXPECT_NEAR(V[i], V0[i], 1e-14) << i;
}

TEST_F(EigenSolver, EmptyOrdersTouchNothing) {
  double A = 4.0, V = -1.0, w = -1.0;
  qv::diagm(&A, &V, &w, 0);
  qv::diagonalize(&A, &V, &w, -3);
  EXPECT_EQ(A, 4.0);
  EXPECT_EQ(V, -1.0);
  EXPECT_EQ(w, -1.0);
}

}  // namespace
