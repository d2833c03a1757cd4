// The subspace eigen steps against the dense solver on small symmetric
// matrices: the lowest roots to convergence with a root batch smaller than
// the roots, an orthonormal trial space, residual norms that are |A x - e x|;
// a trial record that is full stops the appending; exact start vectors add
// nothing; mode 2 divides by the squared diagonal. The single-excitation
// start data: differences, the order of choice with ties, the printed list.
// The lowest-roots guard on them: a block-diagonal matrix whose lowest
// roots lie in a block holding none of the smallest diagonal elements,
// missed from unit vectors alone, found for every count with the watch of
// the pairs above and SecEqGuard's check, and with the products' Gram
// matrix kept from step to step the same steps to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/conventional/subspace_eigen.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using qv_test::bits;

class SubspaceEigen : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  static Vec matrix(int n) {
    Vec A(n * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        A[i * n + j] = A[j * n + i] = i == j ? 1.0 + 0.5 * i : 0.05 * std::sin(1.1 * i + 0.4 * j);
    return A;
  }
  static Vec apply(const Vec& A, const Vec& b, int n) {
    Vec y(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) y[i] += A[i * n + j] * b[j];
    return y;
  }
  // Trial, product and eigenvector records of `slots` vectors, the subspace
  // matrix, the diagonal of A, and `start` unit vectors at positions 0, 1, ...
  static void records(const Vec& A, int n, int slots, int start) {
    for (const char* r : {"b", "Ab", "x"}) disk_alloc(r, 8 * int64_t{slots} * n);
    disk_alloc("S", 8 * int64_t{slots} * (slots + 1) / 2);
    Vec D(n);
    for (int i = 0; i < n; ++i) D[i] = A[i * n + i];
    disk_write("D", 0, D.data(), 8 * n);
    for (int k = 0; k < start; ++k) {
      Vec e(n, 0.0);
      e[k] = 1.0;
      disk_write("b", 8 * int64_t{k} * n, e.data(), 8 * n);
    }
  }
  static void products(const Vec& A, int n, int from, int to) {
    Vec b(n);
    for (int k = from; k < to; ++k) {
      disk_read("b", 8 * int64_t{k} * n, b.data(), 8 * n);
      const Vec y = apply(A, b, n);
      disk_write("Ab", 8 * int64_t{k} * n, y.data(), 8 * n);
    }
  }
};

// The eigenvalues of the symmetric n x n matrix A by the dense solver.
Vec dense_roots(const Vec& A, int n) {
  Vec P(n * (n + 1) / 2), V(n * n), w(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = A[i * n + j];
  diagm(P.data(), V.data(), w.data(), n);
  return w;
}

TEST_F(SubspaceEigen, LowestRootsAgainstTheDenseSolver) {
  const int n = 40, roots = 3, slots = 40;
  const Vec A = matrix(n);
  records(A, n, slots, roots);
  const double tau = 1e-7;
  int nsub = 0, nnew = roots, calls = 0;
  Vec e(roots), rn(roots);
  while (nnew > 0 && calls < 30) {
    products(A, n, nsub, nsub + nnew);
    SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, 2, 1, slots);
    ++calls;
  }
  EXPECT_EQ(nnew, 0);
  const Vec w = dense_roots(A, n);
  for (int r = 0; r < roots; ++r) {
    EXPECT_NEAR(e[r], w[r], 1e-10) << r;
    EXPECT_LT(rn[r], 10.0 * tau) << r;  // at most tau, or its direction lost in the division by D
    Vec x(n);
    disk_read("x", 8 * int64_t{r} * n, x.data(), 8 * n);
    const Vec y = apply(A, x, n);
    double res = 0.0;
    for (int t = 0; t < n; ++t) res += (y[t] - e[r] * x[t]) * (y[t] - e[r] * x[t]);
    EXPECT_NEAR(std::sqrt(res), rn[r], 1e-12);
  }
  double worst = 0.0;
  Vec bi(n), bj(n);
  for (int i = 0; i < nsub; ++i) {
    disk_read("b", 8 * int64_t{i} * n, bi.data(), 8 * n);
    for (int j = 0; j <= i; ++j) {
      disk_read("b", 8 * int64_t{j} * n, bj.data(), 8 * n);
      double s = 0.0;
      for (int t = 0; t < n; ++t) s += bi[t] * bj[t];
      worst = std::max(worst, std::abs(s - (i == j ? 1.0 : 0.0)));
    }
  }
  EXPECT_LT(worst, 1e-12);
}

// Two interleaved blocks without coupling: the even one holds the smallest
// diagonal elements and weak couplings, the odd one larger diagonal
// elements and a strong coupling that puts its lowest roots below it all.
Vec two_blocks(int n) {
  Vec A(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      if ((i - j) % 2 != 0) continue;
      const bool odd = i % 2 == 1;
      const double x = i == j ? (odd ? 2.2 + 0.05 * i : 2.0 + 0.01 * i)
                              : (odd ? -0.5 / std::sqrt(1.0 + i - j) : 0.002 / (1 + i - j));
      A[i * n + j] = A[j * n + i] = x;
    }
  return A;
}

TEST_F(SubspaceEigen, TheGuardFindsTheRootsOfABlockNoStartVectorHas) {
  const int n = 30, slots = 30;
  const Vec A = two_blocks(n);
  const Vec w = dense_roots(A, n);
  ASSERT_LT(w[0], 1.0);  // the odd block's lowest, below every diagonal element (positive: SecEq1 divides by them)
  const double tau = 1e-8;
  for (int roots = 1; roots <= 4; ++roots)
    for (const bool guarded : {false, true}) {
      // The unit start vectors at the smallest diagonal elements: all of the even block.
      const int start = roots + 2;
      disk_close();
      char path[] = "";
      disk_open(path, -64);
      records(A, n, slots, 0);
      for (int k = 0; k < start; ++k) {
        Vec e(n, 0.0);
        e[2 * k] = 1.0;
        disk_write("b", 8 * int64_t{k} * n, e.data(), 8 * n);
      }
      int nsub = 0, nnew = start, watch = 0, calls = 0;
      Vec e(roots), rn(roots);
      while (nnew > 0 && calls++ < 60) {
        products(A, n, nsub, nsub + nnew);
        SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, roots, 1, slots, watch);
        if (!guarded || nnew > 0) continue;
        if (watch == 0) {
          watch = 2;
          SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, roots, 1, slots, watch);
        }
        if (nnew == 0) nnew = SecEqGuard("b", "Ab", "D", "S", n, nsub, e[roots - 1], 2, slots);
      }
      if (!guarded) {
        EXPECT_GT(e[0] - w[0], 1.0) << roots << " roots: unit vectors of the even block alone keep to it";
        continue;
      }
      for (int r = 0; r < roots; ++r) EXPECT_NEAR(e[r], w[r], 1e-10) << "root " << r << " of " << roots;
    }
}

// The Gram matrix of the products kept from step to step (one held over
// every count, so that each new subspace finds the rows of the last one):
// the same steps to the bit as the Gram matrix formed whole at each step,
// and the dense solver's roots.
TEST_F(SubspaceEigen, AKeptGramMatrixTakesTheSameSteps) {
  const int n = 30, slots = 30;
  const Vec A = two_blocks(n);
  const Vec w = dense_roots(A, n);
  const double tau = 1e-8;
  ProductGram kept;
  for (int roots = 1; roots <= 4; ++roots) {
    Vec steps[2], trial[2];
    for (int run = 0; run < 2; ++run) {
      disk_close();
      char path[] = "";
      disk_open(path, -64);
      records(A, n, slots, 0);
      for (int k = 0; k < roots + 2; ++k) {
        Vec e(n, 0.0);
        e[2 * k] = 1.0;
        disk_write("b", 8 * int64_t{k} * n, e.data(), 8 * n);
      }
      ProductGram* gram = run == 0 ? nullptr : &kept;
      int nsub = 0, nnew = roots + 2, watch = 0, calls = 0;
      Vec e(roots), rn(roots);
      while (nnew > 0 && calls++ < 60) {
        products(A, n, nsub, nsub + nnew);
        SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, roots, 1, slots, watch,
               gram);
        if (nnew == 0 && watch == 0) {
          watch = 2;
          SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, roots, 1, slots, watch,
                 gram);
        }
        if (nnew == 0) nnew = SecEqGuard("b", "Ab", "D", "S", n, nsub, e[roots - 1], 2, slots);
        steps[run].insert(steps[run].end(), e.begin(), e.end());
        steps[run].insert(steps[run].end(), rn.begin(), rn.end());
        steps[run].push_back(nsub + 0.5 * nnew);
      }
      trial[run].resize(int64_t{nsub} * n);
      disk_read("b", 0, trial[run].data(), 8 * int64_t{nsub} * n);
      for (int r = 0; r < roots; ++r) EXPECT_NEAR(e[r], w[r], 1e-10) << "root " << r << " of " << roots;
    }
    ASSERT_EQ(steps[0].size(), steps[1].size()) << roots;
    for (size_t i = 0; i < steps[0].size(); ++i) EXPECT_EQ(bits(steps[0][i]), bits(steps[1][i])) << roots << " " << i;
    ASSERT_EQ(trial[0].size(), trial[1].size()) << roots;
    for (size_t i = 0; i < trial[0].size(); ++i) EXPECT_EQ(bits(trial[0][i]), bits(trial[1][i])) << roots << " " << i;
  }
}

TEST_F(SubspaceEigen, AFullTrialRecordTakesNoMore) {
  const int n = 20, roots = 3, slots = 4;
  const Vec A = matrix(n);
  records(A, n, slots, roots);  // writing past slot 3 would stop the run
  const double tau = 1e-10;
  int nsub = 0, nnew = roots;
  Vec e(roots), rn(roots);
  products(A, n, 0, roots);
  SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, 3, 1, slots);
  EXPECT_EQ(nsub, 3);
  EXPECT_EQ(nnew, 1);
  products(A, n, 3, 4);
  SecEq1("x", "b", "Ab", "D", "S", e.data(), rn.data(), &tau, &nsub, &nnew, n, roots, 3, 1, slots);
  EXPECT_EQ(nsub, 4);
  EXPECT_EQ(nnew, 0);
  EXPECT_GT(rn[0] + rn[1] + rn[2], tau);  // not converged: the caller says so
}

TEST_F(SubspaceEigen, ExactStartVectorsAndModeTwo) {
  // Diagonal A: the unit start vectors are eigenvectors, nothing is added.
  const int n = 3;
  Vec A = {1.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 5.0};
  records(A, n, 4, 1);
  const double tau = 1e-9;
  int nsub = 0, nnew = 1;
  double e = 0.0, rn = 0.0;
  products(A, n, 0, 1);
  SecEq1("x", "b", "Ab", "D", "S", &e, &rn, &tau, &nsub, &nnew, n, 1, 1, 1, 4);
  EXPECT_EQ(nnew, 0);
  EXPECT_EQ(rn, 0.0);
  EXPECT_EQ(e, 1.0);
  // Coupled: residual (0, 0.1, 0.2) divided by D^2 = (0.25, 4, 16).
  for (const char* r : {"D", "S", "x", "Ab", "b"}) disk_free(r);
  A = {1.0, 0.1, 0.2, 0.1, 3.0, 0.0, 0.2, 0.0, 5.0};
  records(A, n, 4, 1);
  const Vec D = {0.5, 2.0, 4.0};
  disk_write("D", 0, D.data(), 8 * n);
  for (int mode : {1, 2}) {
    nsub = 0;
    nnew = 1;
    products(A, n, 0, 1);
    SecEq1("x", "b", "Ab", "D", "S", &e, &rn, &tau, &nsub, &nnew, n, 1, 1, mode, 4);
    ASSERT_EQ(nnew, 1);
    Vec b(n);
    disk_read("b", 8 * n, b.data(), 8 * n);
    const double y = mode == 2 ? 0.1 / 4.0 : 0.1 / 2.0, z = mode == 2 ? 0.2 / 16.0 : 0.2 / 4.0;
    const double norm = std::sqrt(y * y + z * z);
    EXPECT_NEAR(rn, std::sqrt(0.05), 1e-15);
    EXPECT_NEAR(b[0], 0.0, 1e-15);
    EXPECT_NEAR(b[1], y / norm, 1e-14) << mode;
    EXPECT_NEAR(b[2], z / norm, 1e-14) << mode;
  }
}

TEST_F(SubspaceEigen, SingleExcitationStartData) {
  // Core orbital 0; alpha occupied 1, 2 and virtual 3, 4; beta occupied 1
  // and virtual 2, 3, 4 (energies of the beta record).
  const Vec ea = {-20.0, -1.0, -0.5, 0.25, 1.0}, eb = {-20.0, -0.75, 0.0, 0.25, 0.5};
  disk_write("ea", 0, ea.data(), 8 * 5);
  disk_write("eb", 0, eb.data(), 8 * 5);
  disk_alloc("t", 8 * 3 * 7);
  testing::internal::CaptureStdout();
  T0CISu("t", "d", "ea", "eb", 1, 2, 1, 2, 3, 0, 3, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // alpha (1->3) 1.25, (1->4) 2, (2->3) 0.75, (2->4) 1.5; beta (1->2) 0.75, (1->3) 1, (1->4) 1.25.
  Vec d(7);
  disk_read("d", 0, d.data(), 8 * 7);
  const Vec want = {1.25, 2.0, 0.75, 1.5, 0.75, 1.0, 1.25};
  for (int p = 0; p < 7; ++p) EXPECT_EQ(d[p], want[p]) << p;
  // Ties: alpha 2->3 (position 2) before beta 1->2 (position 4).
  EXPECT_EQ(out,
            " initial vectors:\n   3a ->    4a  e =  0.7500000\n   2b ->    3b  e =  0.7500000\n"
            "   2b ->    4b  e =  1.0000000\n");
  Vec t(7);
  const int at[3] = {2, 4, 5};
  for (int c = 0; c < 3; ++c) {
    disk_read("t", 8 * 7 * c, t.data(), 8 * 7);
    for (int p = 0; p < 7; ++p) EXPECT_EQ(t[p], p == at[c] ? 1.0 : 0.0) << c << " " << p;
  }
  // Restricted, no vectors: the header only; the diagonal of the alpha block.
  testing::internal::CaptureStdout();
  T0CISu("t", "d2", "ea", "ea", 1, 2, 2, 2, 2, 1, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " initial vectors:\n");
  disk_read("d2", 0, d.data(), 8 * 4);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(d[p], want[p]) << p;
  testing::internal::CaptureStdout();
  T0CISu("t", "d2", "ea", "ea", 1, 2, 2, 2, 2, 1, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " initial vectors:\n   3  ->    4   e =  0.7500000\n");
}

}  // namespace
}  // namespace qv
