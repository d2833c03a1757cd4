// The subspace solver of linear equations against direct solutions of small
// symmetric systems (Gaussian elimination here), and its start-step edge
// cases: zero and repeated right-hand sides, the re-layout of the stored
// right-hand-side rows as the subspace grows, a converged equation adding
// no vector, and the restricted step's length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/kernels/linear_subspace.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class LinearSubspace : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  // A symmetric, diagonally dominant n x n matrix (row-major).
  static Vec matrix(int n) {
    Vec A(n * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        A[i * n + j] = A[j * n + i] = i == j ? 2.0 + 0.7 * i : 0.3 * std::sin(1.1 * i + 0.4 * j);
    return A;
  }
  // Runs the loop to convergence (at most limit trial vectors); returns the calls made.
  int solve(const Vec& A, const Vec& g, int m, int n, int limit, const double* steplimit = nullptr) {
    disk_close();  // a fresh store: the records are sized by their first write
    char path[] = "";
    disk_open(path, -64);
    disk_write("x", 0, Vec(m * n).data(), 8 * int64_t{m} * n);
    disk_write("g", 0, g.data(), 8 * int64_t{m} * n);
    disk_write("b", 0, Vec((limit + m) * n).data(), 8 * int64_t{limit + m} * n);
    disk_write("Ab", 0, Vec((limit + m) * n).data(), 8 * int64_t{limit + m} * n);
    Vec P(n);
    for (int i = 0; i < n; ++i) P[i] = 1.0 / A[i * n + i];
    disk_write("P", 0, P.data(), 8 * int64_t{n});
    disk_write("S", 0, Vec((limit + m) * (limit + m + 1) / 2).data(), 8 * int64_t{limit + m} * (limit + m + 1) / 2);
    disk_write("Sg", 0, Vec(m * (limit + m)).data(), 8 * int64_t{m} * (limit + m));
    int nsub = 0, nnew = 0, calls = 0;
    rnorm_.assign(m, -1.0);
    xnorm_.assign(m, -1.0);
    const double threshold = 1e-10;
    LinEq1("x", "g", "b", "Ab", "P", "S", "Sg", xnorm_.data(), rnorm_.data(), &threshold, steplimit, &nsub, &nnew, m,
           n);
    first_new_ = nnew;
    while (nnew != 0 && nsub < limit) {
      Vec b(n), y(n);
      for (int j = nsub; j < nsub + nnew; ++j) {
        disk_read("b", 8 * int64_t{j} * n, b.data(), 8 * int64_t{n});
        for (int r = 0; r < n; ++r) {
          y[r] = 0.0;
          for (int c = 0; c < n; ++c) y[r] += A[r * n + c] * b[c];
        }
        disk_write("Ab", 8 * int64_t{j} * n, y.data(), 8 * int64_t{n});
      }
      LinEq1("x", "g", "b", "Ab", "P", "S", "Sg", xnorm_.data(), rnorm_.data(), &threshold, steplimit, &nsub, &nnew,
             m, n);
      ++calls;
    }
    nsub_ = nsub;
    return calls;
  }
  // Solution of A x = -g by elimination with partial pivoting.
  static Vec direct(Vec A, Vec g, int n) {
    for (double& v : g) v = -v;
    for (int k = 0; k < n; ++k) {
      int p = k;
      for (int i = k + 1; i < n; ++i)
        if (std::fabs(A[i * n + k]) > std::fabs(A[p * n + k])) p = i;
      for (int c = 0; c < n; ++c) std::swap(A[k * n + c], A[p * n + c]);
      std::swap(g[k], g[p]);
      for (int i = k + 1; i < n; ++i) {
        const double f = A[i * n + k] / A[k * n + k];
        for (int c = k; c < n; ++c) A[i * n + c] -= f * A[k * n + c];
        g[i] -= f * g[k];
      }
    }
    Vec x(n);
    for (int i = n - 1; i >= 0; --i) {
      double s = g[i];
      for (int c = i + 1; c < n; ++c) s -= A[i * n + c] * x[c];
      x[i] = s / A[i * n + i];
    }
    return x;
  }
  Vec rnorm_, xnorm_;
  int first_new_ = 0, nsub_ = 0;
};

TEST_F(LinearSubspace, SolvesOneAndThreeRightHandSides) {
  const int n = 9;
  const Vec A = matrix(n);
  for (int m : {1, 3}) {
    Vec g(m * n);
    for (int e = 0; e < m; ++e)
      for (int i = 0; i < n; ++i) g[e * n + i] = std::cos(0.9 * i + 1.7 * e) + 0.1 * e;
    solve(A, g, m, n, 3 * n);
    Vec x(m * n);
    disk_read("x", 0, x.data(), 8 * int64_t{m} * n);
    for (int e = 0; e < m; ++e) {
      const Vec ref = direct(A, Vec(g.begin() + e * n, g.begin() + (e + 1) * n), n);
      double norm = 0.0;
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(x[e * n + i], ref[i], 1e-9) << "m " << m << " equation " << e << " element " << i;
        norm += ref[i] * ref[i];
      }
      EXPECT_NEAR(xnorm_[e], std::sqrt(norm), 1e-9);
      EXPECT_LE(rnorm_[e], 1e-8);  // converged: residual at the threshold or no new direction left
    }
    EXPECT_LE(nsub_, n) << "m " << m;  // never more trial vectors than dimensions
  }
}

TEST_F(LinearSubspace, StartStepDropsZeroAndRepeatedRightHandSides) {
  const int n = 5;
  const Vec A = matrix(n);
  solve(A, Vec(n, 0.0), 1, n, 4);
  EXPECT_EQ(first_new_, 0);
  Vec g(2 * n);
  for (int i = 0; i < n; ++i) g[i] = g[n + i] = 1.0 + i;
  solve(A, g, 2, n, 0);  // limit 0: the start step only
  EXPECT_EQ(first_new_, 1);
}

TEST_F(LinearSubspace, ConvergedEquationAddsNoVector) {
  // The second equation's right-hand side is zero: its solution is zero and
  // after the first regular step it never contributes a vector.
  const int n = 6;
  const Vec A = matrix(n);
  Vec g(2 * n, 0.0);
  for (int i = 0; i < n; ++i) g[i] = 1.0 / (1.0 + i);
  solve(A, g, 2, n, 2 * n);
  EXPECT_EQ(first_new_, 1);
  Vec x(2 * n);
  disk_read("x", 0, x.data(), 8 * 2 * int64_t{n});
  for (int i = 0; i < n; ++i) EXPECT_EQ(x[n + i], 0.0);
  EXPECT_EQ(rnorm_[1], 0.0);
}

TEST_F(LinearSubspace, RestrictedStepKeepsTheLength) {
  const int n = 6;
  const Vec A = matrix(n);
  Vec g(n);
  for (int i = 0; i < n; ++i) g[i] = 1.0 + 0.5 * i;
  const Vec ref = direct(A, g, n);
  double norm = 0.0;
  for (double v : ref) norm += v * v;
  norm = std::sqrt(norm);
  const double loose = 2.0 * norm, tight = 0.5 * norm;
  solve(A, g, 1, n, n, &loose);  // the plain solution fits: no shift
  EXPECT_NEAR(xnorm_[0], norm, 1e-9);
  solve(A, g, 1, n, n, &tight);  // one subspace solve with the full space: |x| = R
  EXPECT_LE(xnorm_[0], tight * (1.0 + 1e-9));
  EXPECT_GT(xnorm_[0], tight * 0.999);
}

}  // namespace
}  // namespace qv
