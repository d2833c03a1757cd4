// Symmetric tridiagonal eigen-solver and tridiagonal systems. References: the
// identities T v = lambda v and V^T V = 1, the eigenvalues of the dense matrix
// by Jacobi (jacdiag), closed-form eigenvalues of 2 x 2 and diagonal matrices,
// the Wilkinson matrix W21+ (pairs of eigenvalues equal to ~1e-13), Gaussian
// elimination on the dense matrix written out in the test, and hand-worked
// pivots.
#include "numlib/numerics/tridiagonal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace {

using dvec = std::vector<double>;

class Tridiagonal : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 26, 0); }
};

struct Tri {
  dvec d, e;
  int n() const { return static_cast<int>(d.size()); }
};

Tri random_tri(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Tri t{dvec(n), dvec(n)};
  for (int i = 0; i < n; i++) t.d[i] = u(gen);
  t.e[0] = 123.0;  // never read
  for (int i = 1; i < n; i++) t.e[i] = u(gen);
  return t;
}

// Dense T (n x n, row-major) with shift s on the diagonal.
dvec dense(const Tri& t, double s = 0.0) {
  const int n = t.n();
  dvec T(int64_t{n} * n, 0.0);
  for (int i = 0; i < n; i++) {
    T[i * n + i] = t.d[i] + s;
    if (i > 0) T[i * n + i - 1] = T[(i - 1) * n + i] = t.e[i];
  }
  return T;
}

// Gaussian elimination with partial pivoting: the column b := M^-1 b.
void dense_solve(dvec M, double* b, int n) {
  for (int k = 0; k < n; k++) {
    int piv = k;
    for (int i = k + 1; i < n; i++)
      if (std::fabs(M[i * n + k]) > std::fabs(M[piv * n + k])) piv = i;
    for (int j = 0; j < n; j++) std::swap(M[k * n + j], M[piv * n + j]);
    std::swap(b[k], b[piv]);
    for (int i = k + 1; i < n; i++) {
      const double f = M[i * n + k] / M[k * n + k];
      for (int j = k; j < n; j++) M[i * n + j] -= f * M[k * n + j];
      b[i] -= f * b[k];
    }
  }
  for (int k = n - 1; k >= 0; k--) {
    for (int j = k + 1; j < n; j++) b[k] -= M[k * n + j] * b[j];
    b[k] /= M[k * n + k];
  }
}

// max |V^T V - 1| and max_k |T v_k - w_k v_k| / |T| (2-norms, |T| = max |w|).
struct Errors {
  double orth, resid;
};
Errors tri_errors(const Tri& t, const dvec& w, const dvec& V) {
  const int n = t.n();
  dvec G(int64_t{n} * (n + 1) / 2);
  qv::mulmm(V.data(), V.data(), G.data(), n, n, n, 1.0, 0.0, -1, 1, 0);
  Errors err{0.0, 0.0};
  double norm = 1e-300;
  for (int k = 0; k < n; k++) norm = std::max(norm, std::fabs(w[k]));
  for (int64_t k = 0; k < n; k++) {
    for (int64_t i = 0; i <= k; i++) err.orth = std::max(err.orth, std::fabs(G[k * (k + 1) / 2 + i] - (i == k)));
    const double* v = V.data() + k * n;
    double r2 = 0.0;
    for (int i = 0; i < n; i++) {
      double r = (t.d[i] - w[k]) * v[i];
      if (i > 0) r += t.e[i] * v[i - 1];
      if (i + 1 < n) r += t.e[i + 1] * v[i + 1];
      r2 += r * r;
    }
    err.resid = std::max(err.resid, std::sqrt(r2) / norm);
  }
  return err;
}

// The pairs (w_k, v_k) to working precision: |V^T V - 1| and the scaled
// residual at most 1e-13, whatever the order.
void check_eigenpairs(const Tri& t, const dvec& w, const dvec& V, const char* what) {
  const Errors err = tri_errors(t, w, V);
  EXPECT_LE(err.orth, 1e-13) << what;
  EXPECT_LE(err.resid, 1e-13) << what;
}

// Eigenvalues of the dense matrix by Jacobi, ascending.
dvec jacobi_eigenvalues(const Tri& t) {
  const int n = t.n();
  dvec A(int64_t{n} * (n + 1) / 2, 0.0);
  for (int i = 0; i < n; i++) {
    A[int64_t{i} * (i + 1) / 2 + i] = t.d[i];
    if (i > 0) A[int64_t{i} * (i + 1) / 2 + i - 1] = t.e[i];
  }
  dvec V(int64_t{n} * n), w(n);
  qv::jacdiag(A.data(), V.data(), w.data(), n, 0);
  std::sort(w.begin(), w.end());
  return w;
}

// Fixed bounds, whatever the order: the second-difference matrix (d = 2,
// e = -1; eigenvalues 2 - 2 cos(pi k / (n + 1)), eigenvectors
// sin(pi i k / (n + 1)) up to their norm); twelve copies of W21+ glued by
// 1e-10 (clusters of twelve eigenvalues within ~1e-10, the classic hard case
// for inverse iteration); a random matrix; and a graded one, d over twelve
// decades.
TEST_F(Tridiagonal, EigenpairsToWorkingPrecision) {
  const int n1 = 300;
  Tri second{dvec(n1, 2.0), dvec(n1, -1.0)};
  Tri glued{dvec(12 * 21), dvec(12 * 21, 1.0)};
  for (int i = 0; i < glued.n(); i++) glued.d[i] = std::fabs(10.0 - i % 21);
  for (int c = 1; c < 12; c++) glued.e[21 * c] = 1e-10;
  std::mt19937 gen(26);
  const Tri random = random_tri(gen, 1000);
  Tri graded = random_tri(gen, 400);
  for (int i = 0; i < graded.n(); i++) {
    const double g = std::pow(10.0, -6.0 + 12.0 * i / (graded.n() - 1));
    graded.d[i] = g;
    if (i > 0) graded.e[i] *= 0.1 * std::sqrt(g * graded.d[i - 1]);
  }
  const struct {
    const char* name;
    const Tri& t;
  } cases[] = {{"second difference", second}, {"glued W21+", glued}, {"random", random}, {"graded", graded}};
  for (const auto& c : cases) {
    const int n = c.t.n();
    dvec w(n), V(int64_t{n} * n);
    qv::eigen3(c.t.d.data(), c.t.e.data(), w.data(), V.data(), n);
    check_eigenpairs(c.t, w, V, c.name);
  }
  dvec w(n1), V(n1 * n1);
  qv::eigen3(second.d.data(), second.e.data(), w.data(), V.data(), n1);
  const double pi = std::acos(-1.0);
  for (int k = 0; k < n1; k++) {
    EXPECT_NEAR(w[k], 2.0 - 2.0 * std::cos(pi * (k + 1) / (n1 + 1)), 1e-14) << k;
    const double* v = V.data() + k * n1;
    const double sign = v[0] < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < n1; i++)
      ASSERT_NEAR(sign * v[i], std::sqrt(2.0 / (n1 + 1)) * std::sin(pi * (i + 1) * (k + 1) / (n1 + 1)), 1e-12)
          << k << " " << i;
  }
}

TEST_F(Tridiagonal, DiagonalGivesOneRowBlocksAndUnitVectors) {
  const Tri t{{3.0, 1.0, 2.0}, {0.0, 0.0, 0.0}};
  dvec w(3), V(9, 5.0);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), 3);
  EXPECT_EQ(w, (dvec{3.0, 1.0, 2.0}));  // in block order, not sorted
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 3; i++) EXPECT_EQ(V[k * 3 + i], i == k ? 1.0 : 0.0);
}

TEST_F(Tridiagonal, NonPositiveOrderDoesNothing) {
  dvec d{1.0}, e{0.0}, w{7.0}, V{7.0};
  qv::eigen3(d.data(), e.data(), w.data(), V.data(), 0);
  EXPECT_EQ(w[0], 7.0);
  EXPECT_EQ(V[0], 7.0);
}

// The zero matrix: eigen3 gives zeros and the unit vectors. eigvec3 on the
// whole zero block, one cluster of n zero eigenvalues, orthonormalises its
// start vectors x_j(i) = cos(pi i j / (n - 1)) by Gram-Schmidt.
TEST_F(Tridiagonal, ZeroMatrixGivesOrthonormalVectors) {
  const int n = 5;
  const Tri t{dvec(n, 0.0), dvec(n, 0.0)};
  dvec w(n, 9.0), V(n * n);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
  for (double x : w) EXPECT_EQ(x, 0.0);
  for (int k = 0; k < n * n; k++) EXPECT_EQ(V[k], k % (n + 1) == 0 ? 1.0 : 0.0) << k;
  EXPECT_EQ(qv::eigval3(t.d.data(), t.e.data(), n, 2), 0.0);  // lo = hi = 0 at once
  dvec X(n * n);
  qv::eigvec3(t.d.data(), t.e.data(), w.data(), X.data(), n, n, n);
  const double pi = std::acos(-1.0);
  dvec G(n * n);
  for (int j = 0; j < n; j++) {
    double* g = G.data() + j * n;
    for (int i = 0; i < n; i++) g[i] = std::cos(pi * i * j / (n - 1));
    for (int l = 0; l < j; l++) {
      double s = 0.0;
      for (int i = 0; i < n; i++) s += g[i] * G[l * n + i];
      for (int i = 0; i < n; i++) g[i] -= s * G[l * n + i];
    }
    double s = 0.0;
    for (int i = 0; i < n; i++) s += g[i] * g[i];
    for (int i = 0; i < n; i++) g[i] /= std::sqrt(s);
  }
  for (int k = 0; k < n * n; k++) EXPECT_NEAR(X[k], G[k], 1e-14) << k;
}

TEST_F(Tridiagonal, TwoByTwoEigenvaluesInClosedForm) {
  struct Case {
    double a, b, c;
  };
  for (Case cs : {Case{1.0, 0.5, -2.0}, Case{1e3, 1e-3, 1e3 + 1e-6}, Case{-4.0, 3.0, 4.0}, Case{0.0, 1.0, 0.0}}) {
    const double d[2] = {cs.a, cs.c};
    const double e[2] = {0.0, cs.b};
    const double mean = 0.5 * (cs.a + cs.c);
    const double rad = std::hypot(0.5 * (cs.a - cs.c), cs.b);
    const double lo = mean - rad;
    const double hi = mean + rad;
    EXPECT_NEAR(qv::eigval3(d, e, 2, 0), lo, 1.5e-15 * std::fabs(lo)) << cs.a;
    EXPECT_NEAR(qv::eigval3(d, e, 2, 1), hi, 1.5e-15 * std::fabs(hi)) << cs.a;
  }
  const double one[1] = {-2.5};
  EXPECT_EQ(qv::eigval3(one, one, 1, 0), -2.5);
}

// W21+: d_i = |10 - i|, e = 1. Its largest eigenvalues come in pairs that
// agree to ~1e-13 and fall into one cluster each.
TEST_F(Tridiagonal, WilkinsonClustersComeOutOrthogonal) {
  const int n = 21;
  Tri t{dvec(n), dvec(n, 1.0)};
  for (int i = 0; i < n; i++) t.d[i] = std::fabs(10.0 - i);
  dvec w(n), V(n * n);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
  EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
  EXPECT_NEAR(w[n - 1], 10.746194182903393, 1e-12);  // published value of W21+
  EXPECT_LT(w[n - 1] - w[n - 2], 1e-12);
  check_eigenpairs(t, w, V, "W21+");
  const dvec ref = jacobi_eigenvalues(t);
  for (int k = 0; k < n; k++) EXPECT_NEAR(w[k], ref[k], 1e-13) << k;
}

// A split matrix: eigenvalues ascending inside each block, vectors confined to
// their block.
TEST_F(Tridiagonal, SplitBlocksHaveDisjointSupports) {
  Tri t{{2.0, 1.0, 5.0, 4.0, -1.0, 3.0}, {0.0, 0.5, 0.0, 1.0, 2.0, 0.0}};
  const int n = t.n();
  dvec w(n), V(n * n);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
  // Blocks [0, 2), [2, 5), [5, 6).
  EXPECT_LT(w[0], w[1]);
  EXPECT_LT(w[2], w[3]);
  EXPECT_LT(w[3], w[4]);
  EXPECT_EQ(w[5], 3.0);
  const int block_of[6] = {0, 0, 1, 1, 1, 2};
  for (int k = 0; k < n; k++)
    for (int i = 0; i < n; i++)
      if (block_of[i] != block_of[k]) {
        EXPECT_EQ(V[k * n + i], 0.0) << k << "," << i;
      }
  check_eigenpairs(t, w, V, "split");
  dvec sorted = w;
  std::sort(sorted.begin(), sorted.end());
  const dvec ref = jacobi_eigenvalues(t);
  for (int k = 0; k < n; k++) EXPECT_NEAR(sorted[k], ref[k], 1e-14) << k;
}

TEST_F(Tridiagonal, RandomMatricesSatisfyEigenIdentities) {
  std::mt19937 gen(21);
  for (int n : {1, 2, 3, 7, 30, 120}) {
    const Tri t = random_tri(gen, n);
    dvec w(n), V(int64_t{n} * n);
    qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
    check_eigenpairs(t, w, V, "random");
    dvec sorted = w;
    std::sort(sorted.begin(), sorted.end());
    const dvec ref = jacobi_eigenvalues(t);
    for (int k = 0; k < n; k++) EXPECT_NEAR(sorted[k], ref[k], 1e-13) << "n=" << n << " k=" << k;
  }
}

// Close eigenvalues by construction: two identical blocks joined by a tiny
// coupling give pairs split by ~1e-9, inside one cluster.
TEST_F(Tridiagonal, ClusterFromWeaklyCoupledCopies) {
  std::mt19937 gen(22);
  Tri half = random_tri(gen, 6);
  for (double& x : half.d) x += 3.0;  // eigenvalues away from 0, where 0.1 % would be too narrow
  Tri t{half.d, half.e};
  t.d.insert(t.d.end(), half.d.begin(), half.d.end());
  t.e.insert(t.e.end(), half.e.begin(), half.e.end());
  t.e[6] = 1e-9;  // above the split bound 1e-12 (|d5| + |d6|)
  const int n = t.n();
  dvec w(n), V(n * n);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
  for (int k = 1; k < n; k += 2) EXPECT_LT(w[k] - w[k - 1], 1e-8) << k;
  check_eigenpairs(t, w, V, "pairs");
}

// Entries near the ends of the exponent range, where squares and products of
// entries overflow or underflow.
TEST_F(Tridiagonal, ExtremeScalesGiveFiniteVectors) {
  std::mt19937 gen(23);
  const Tri t = random_tri(gen, 12);
  const int n = t.n();
  dvec w(n), V(n * n);
  qv::eigen3(t.d.data(), t.e.data(), w.data(), V.data(), n);
  for (double f : {1e-150, 1e150}) {
    Tri ts = t;
    for (double& x : ts.d) x *= f;
    for (double& x : ts.e) x *= f;
    dvec ws(n), Vs(n * n);
    qv::eigen3(ts.d.data(), ts.e.data(), ws.data(), Vs.data(), n);
    for (int k = 0; k < n * n; k++) ASSERT_TRUE(std::isfinite(Vs[k])) << f;
    for (int k = 0; k < n; k++) EXPECT_NEAR(ws[k] / f, w[k], 1e-13) << f;
    check_eigenpairs(ts, ws, Vs, "scaled");
  }
}

TEST_F(Tridiagonal, ResidualIsScaledByOrderAndLargestEntry) {
  const double d[3] = {1.0, -4.0, 2.0};
  const double e[3] = {0.0, 0.5, 1.0};
  const double x[3] = {1.0, 2.0, -1.0};
  // T x = (1 + 1, 0.5 - 8 - 1, 2 - 2) = (2, -8.5, 0); lambda = 1: (1, -10.5, 1).
  EXPECT_DOUBLE_EQ(qv::eigr3(d, e, x, 3, 1.0), 10.5 / (3 * 4.0));
  const double z[2] = {0.0, 0.0};
  EXPECT_EQ(qv::eigr3(z, z, z, 2, 0.0), 0.0);  // 1e-30 floor, no 0/0
}

TEST_F(Tridiagonal, ShiftedSolveMatchesDenseSolve) {
  std::mt19937 gen(24);
  for (int n : {1, 2, 9}) {
    const Tri t = random_tri(gen, n);
    for (double s : {0.0, 0.3, -2.5}) {
      const int nrhs = 3;
      dvec B(int64_t{n} * nrhs);
      for (size_t k = 0; k < B.size(); k++) B[k] = std::sin(1.0 + k);
      dvec X = B;
      qv::solv3(t.d.data(), t.e.data(), X.data(), n, nrhs, s);
      for (int r = 0; r < nrhs; r++) {
        dvec ref(B.begin() + r * n, B.begin() + (r + 1) * n);
        dense_solve(dense(t, s), ref.data(), n);
        for (int i = 0; i < n; i++) EXPECT_NEAR(X[r * n + i], ref[i], 1e-11 * (1 + std::fabs(ref[i])));
      }
    }
  }
}

// d = (1, 2), e1 = 0, s = -1: D_0 = 0 takes the inverse pivot 1e25.
TEST_F(Tridiagonal, ZeroPivotGivesLargeFiniteValues) {
  const double d[2] = {1.0, 2.0};
  const double e[2] = {0.0, 0.0};
  double b[2] = {1.0, 1.0};
  qv::solv3(d, e, b, 2, 1, -1.0);
  EXPECT_EQ(b[0], 1e25);
  EXPECT_EQ(b[1], 1.0);
  // Coupled: T - I = [[0, 1], [1, 2]]; l_1 = 1e25, D_1 = 1 - 1e25.
  const double e1[2] = {0.0, 1.0};
  double c[2] = {1.0, 0.0};
  qv::solv3(d, e1, c, 2, 1, -1.0);
  EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]));
}

TEST_F(Tridiagonal, SecondOrderSolveIdentities) {
  std::mt19937 gen(25);
  const int n = 8;
  Tri t = random_tri(gen, n);
  for (double& x : t.d) x += 4.0;  // well away from singular
  const int nrhs = 2;
  dvec B(n * nrhs);
  for (size_t k = 0; k < B.size(); k++) B[k] = std::cos(0.7 * k);
  for (double s : {0.0, 1e-3, 0.05}) {
    dvec X = B;
    qv::solv3a2(t.d.data(), t.e.data(), X.data(), n, nrhs, s);
    for (int r = 0; r < nrhs; r++) {
      // X1 = X0 + s (T + s I)^-2 B and T^-1 B - X1 = s^2 (T + s I)^-3 B + O(s^3).
      dvec x0(B.begin() + r * n, B.begin() + (r + 1) * n);
      dense_solve(dense(t, s), x0.data(), n);
      dvec y = x0;
      dense_solve(dense(t, s), y.data(), n);
      dvec exact(B.begin() + r * n, B.begin() + (r + 1) * n);
      dense_solve(dense(t), exact.data(), n);
      dvec z = y;
      dense_solve(dense(t, s), z.data(), n);
      for (int i = 0; i < n; i++) {
        EXPECT_NEAR(X[r * n + i], x0[i] + s * y[i], 1e-14) << "s=" << s;
        // ||(T + s I)^-1|| <= 1 (Gershgorin) bounds the terms after s^2.
        EXPECT_NEAR(exact[i] - X[r * n + i], s * s * z[i], 1e-14 + 3 * s * s * s) << "s=" << s;
      }
    }
  }
}

TEST_F(Tridiagonal, MatrixVectorProductAddsTx) {
  const double d[3] = {2.0, -1.0, 3.0};
  const double e[3] = {99.0, 0.5, 4.0};
  const double x[3] = {1.0, 2.0, 3.0};
  double y0[1] = {10.0};
  qv::mul3v(d, e, x, y0, 0);
  EXPECT_EQ(y0[0], 10.0);
  qv::mul3v(d, e, x, y0, 1);
  EXPECT_EQ(y0[0], 12.0);
  double y2[2] = {1.0, 1.0};
  qv::mul3v(d, e, x, y2, 2);  // [[2, .5], [.5, -1]] (1, 2) = (3, -1.5)
  EXPECT_EQ(y2[0], 4.0);
  EXPECT_EQ(y2[1], -0.5);
  double y3[3] = {0.0, 0.0, 0.0};
  qv::mul3v(d, e, x, y3, 3);  // (2 + 1, .5 - 2 + 12, 8 + 9)
  EXPECT_EQ(y3[0], 3.0);
  EXPECT_EQ(y3[1], 10.5);
  EXPECT_EQ(y3[2], 17.0);
}

}  // namespace
