// The lowest eigenpairs by block Davidson. References: matrices with
// prescribed eigenvalues (tests/support/spectra.hpp: the eigenvalues are
// exact to rounding, the vectors spread over every component), a degenerate
// lowest pair, a cluster 1e-7 apart, and a block-diagonal matrix whose lowest
// root lies in the block holding none of the smallest diagonal elements
// (unit start vectors alone keep to the other block and miss it). The
// lowest curvature (the saddle checks' one search) against diagm of the
// same matrix, or of its live elements, by Davidson and by Krylov steps,
// and with the spread start, which reaches the block-diagonal matrix's
// lower block where the unit starts do not.
#include "numlib/numerics/lowest_eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "support/spectra.hpp"

namespace {

using dvec = std::vector<double>;
using qv::packed_index;

class LowestEigenTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 24, 0); }
};

// |A v - w v| of each of the k vectors, and |V^T V - 1|.
void expect_lowest_pairs(const dvec& A, const dvec& V, const dvec& w, int64_t n, int k, double tol) {
  dvec Y(k * n);
  qv::packed_products(A.data(), V.data(), Y.data(), n, k);
  for (int j = 0; j < k; ++j) {
    double r = 0;
    for (int64_t i = 0; i < n; ++i) r += std::pow(Y[j * n + i] - w[j] * V[j * n + i], 2);
    EXPECT_LT(std::sqrt(r), tol) << "root " << j;
    for (int l = 0; l <= j; ++l) {
      double s = 0;
      for (int64_t i = 0; i < n; ++i) s += V[j * n + i] * V[l * n + i];
      EXPECT_NEAR(s, l == j ? 1.0 : 0.0, 1e-9);
    }
  }
}

TEST_F(LowestEigenTest, PrescribedSpectraGiveTheirLowestValues) {
  const int n = 120, k = 6;
  struct SpectrumCase {
    const char* what;
    dvec lambda;
  };
  std::vector<SpectrumCase> cases;
  dvec spread(n), pair(n), cluster(n);
  for (int i = 0; i < n; ++i) {
    spread[i] = -3.0 + 0.05 * i + 0.001 * i * i;
    pair[i] = spread[i];
    cluster[i] = spread[i];
  }
  pair[1] = pair[0];
  cluster[1] = cluster[0] + 1e-7;
  cluster[2] = cluster[0] + 2e-7;
  cases.push_back({"spread", spread});
  cases.push_back({"degenerate pair", pair});
  cases.push_back({"cluster 1e-7", cluster});
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.what);
    const dvec A = qv_test::prescribed_matrix(c.lambda, 11);
    dvec V(k * n), w(k);
    EXPECT_TRUE(qv::diagm_low(A.data(), V.data(), w.data(), n, k, 1e-10));
    for (int j = 0; j < k; ++j) EXPECT_NEAR(w[j], c.lambda[j], 1e-11);
    expect_lowest_pairs(A, V, w, n, k, 1e-9);
  }
}

TEST_F(LowestEigenTest, FindsTheRootOfABlockNoStartVectorTouches) {
  // Even indices: diagonal 0 .. , weakly coupled; odd: diagonal 1 and up,
  // coupled strongly, so their block's lowest root is near -4.
  const int64_t n = 200;
  dvec A(qv::packed_size(n), 0.0);
  for (int64_t i = 0; i < n; ++i) A[packed_index(i, i)] = i % 2 == 0 ? 0.01 * i : 1.0 + 0.01 * i;
  for (int64_t i = 0; i + 2 < n; ++i) A[packed_index(i, i + 2)] = i % 2 == 0 ? 0.001 : -2.5;
  const int k = 2;
  dvec V(k * n), w(k);
  EXPECT_TRUE(qv::diagm_low(A.data(), V.data(), w.data(), n, k, 1e-10));
  // The odd block is a tridiagonal of -2.5 off the diagonal: its lowest root lies below -3.
  EXPECT_LT(w[0], -3.0);
  double odd = 0;
  for (int64_t i = 1; i < n; i += 2) odd += V[i] * V[i];
  EXPECT_NEAR(odd, 1.0, 1e-9);
  expect_lowest_pairs(A, V, w, n, k, 1e-9);
  // The values against the whole decomposition.
  dvec B = A, W(n * n), e(n);
  qv::diagm(B.data(), W.data(), e.data(), static_cast<int>(n));
  for (int j = 0; j < k; ++j) EXPECT_NEAR(w[j], e[j], 1e-11);
}

// Davidson with a product that counts its vectors.
bool counted_low(const dvec& A, dvec& V, dvec& w, int64_t n, int k, const double* start, int* products) {
  dvec d(n);
  for (int64_t i = 0; i < n; ++i) d[i] = A[packed_index(i, i)];
  *products = 0;
  const qv::BlockProduct product = [&](const double* X, double* Y, int nv) {
    *products += nv;
    qv::packed_products(A.data(), X, Y, n, nv);
  };
  return qv::davidson_low(product, d.data(), V.data(), w.data(), n, k, 1e-10, start);
}

TEST_F(LowestEigenTest, StartVectorsOfANearbyMatrixGiveItsRootsInFewerProducts) {
  const int n = 120, k = 5;
  dvec lambda(n);
  for (int i = 0; i < n; ++i) lambda[i] = -3.0 + 0.05 * i + 0.001 * i * i;
  lambda[1] = lambda[0];  // a degenerate lowest pair: any basis of it is a start
  const dvec A0 = qv_test::prescribed_matrix(lambda, 11);
  dvec A1 = A0;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) A1[packed_index(i, j)] += 1e-6 * std::sin(1.0 + i + 3.0 * j);
  dvec V0(k * n), w0(k), V(k * n), w(k), Vc(k * n), wc(k);
  int cold = 0, warm = 0, first = 0;
  ASSERT_TRUE(counted_low(A0, V0, w0, n, k, nullptr, &first));
  EXPECT_TRUE(counted_low(A1, Vc, wc, n, k, nullptr, &cold));
  EXPECT_TRUE(counted_low(A1, V, w, n, k, V0.data(), &warm));
  dvec B = A1, W(n * n), e(n);
  qv::diagm(B.data(), W.data(), e.data(), n);
  for (int j = 0; j < k; ++j) {
    EXPECT_NEAR(w[j], e[j], 1e-11);
    EXPECT_NEAR(wc[j], e[j], 1e-11);
  }
  expect_lowest_pairs(A1, V, w, n, k, 1e-9);
  EXPECT_LT(2 * warm, cold) << "warm " << warm << ", cold " << cold;
}

TEST_F(LowestEigenTest, StartVectorsInOneBlockStillFindTheOthersLowerRoot) {
  // The block matrix above, started at the even block's own lowest vectors:
  // the start's small admixture of every component reaches the odd block.
  const int64_t n = 200;
  dvec A(qv::packed_size(n), 0.0);
  for (int64_t i = 0; i < n; ++i) A[packed_index(i, i)] = i % 2 == 0 ? 0.01 * i : 1.0 + 0.01 * i;
  for (int64_t i = 0; i + 2 < n; ++i) A[packed_index(i, i + 2)] = i % 2 == 0 ? 0.001 : -2.5;
  dvec even = A;
  for (int64_t i = 1; i < n; i += 2) even[packed_index(i, i)] = 100.0;
  for (int64_t i = 1; i + 2 < n; i += 2) even[packed_index(i, i + 2)] = 0.0;
  const int k = 2;
  dvec S(k * n), ws(k), V(k * n), w(k);
  int products = 0;
  ASSERT_TRUE(counted_low(even, S, ws, n, k, nullptr, &products));
  for (int j = 0; j < k; ++j) {  // nothing of the odd block at all
    double norm = 0;
    for (int64_t i = 0; i < n; ++i) {
      if (i % 2 == 1) S[j * n + i] = 0.0;
      norm += S[j * n + i] * S[j * n + i];
    }
    for (int64_t i = 0; i < n; ++i) S[j * n + i] /= std::sqrt(norm);
  }
  EXPECT_TRUE(counted_low(A, V, w, n, k, S.data(), &products));
  dvec B = A, W(n * n), e(n);
  qv::diagm(B.data(), W.data(), e.data(), static_cast<int>(n));
  for (int j = 0; j < k; ++j) EXPECT_NEAR(w[j], e[j], 1e-11);
  EXPECT_LT(w[0], -3.0);
  expect_lowest_pairs(A, V, w, n, k, 1e-9);
}

// A Krylov space over flat vectors: the residual joins as it is, and the
// first start vector is noise (every component).
class FlatKrylov : public qv::FlatCurvatureSpace {
 public:
  using FlatCurvatureSpace::FlatCurvatureSpace;
  void trial_start(int) override {
    for (int64_t k = 0; k < n_; ++k) t_[k] = std::sin(1.0 + 7.0 * k);
  }
  void correct(double) override {}
};

TEST_F(LowestEigenTest, LowestCurvatureAgainstTheWholeDecomposition) {
  // A Hessian's shape: a spread diagonal (the preconditioner's) and weak
  // couplings; the lowest root negative, as at a saddle.
  const int n = 90;
  dvec A(qv::packed_size(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) 
          A[packed_index(i, j)] = i == j ? -0.3 + 0.05 * ((7 * i) % n) : 0.02 * std::sin(1.0 + i + 3.0 * j);
  // Live: every third element fixed; the reference the decomposition of the rest.
  std::vector<char> live(n, 1);
  for (int i = 0; i < n; i += 3) live[i] = 0;
  std::vector<int> keep;
  for (int i = 0; i < n; ++i)
    if (live[i] != 0) keep.push_back(i);
  const int m = static_cast<int>(keep.size());
  dvec Am(qv::packed_size(m)), W(int64_t{m} * m), e(m), B = A, Wn(int64_t{n} * n), en(n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j <= i; ++j) Am[packed_index(i, j)] = A[packed_index(keep[i], keep[j])];
  qv::diagm(Am.data(), W.data(), e.data(), m);
  qv::diagm(B.data(), Wn.data(), en.data(), n);
  // The fixed elements hold the lowest diagonal element: the two differ.
  EXPECT_LT(en[0], e[0] - 0.02);
  EXPECT_LT(e[0], 0.0);
  dvec d(n);
  for (int i = 0; i < n; ++i) d[i] = A[packed_index(i, i)];
  const struct {
    const char* what;
    bool masked, krylov;
    qv::SubspaceSolver solver;
    bool own = false;  // davidson_curvature, over vectors it keeps
  } cases[] = {{"Davidson, Jacobi", false, false, qv::SubspaceSolver::kJacobi},
               {"Davidson, Householder, live elements", true, false, qv::SubspaceSolver::kHouseholder},
               {"Krylov, Jacobi", false, true, qv::SubspaceSolver::kJacobi},
               {"davidson_curvature, Householder, live elements", true, false, qv::SubspaceSolver::kHouseholder, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int most = c.krylov ? 60 : 30;
    dvec Bv(int64_t{most} * n), AB(int64_t{most} * n), t(n), v(n), Av(n);
    int products = 0;
    const qv::FlatCurvatureSpace::Product product = [&](const double* b, double* y) {
      ++products;
      qv::packed_products(A.data(), b, y, n, 1);
    };
    const char* mask = c.masked ? live.data() : nullptr;
    double theta = 0;
    if (c.own) {
      theta = qv::davidson_curvature(n, d.data(), mask, product,
                                     {.most = most, .first = 4, .residual = 1e-9, .solver = c.solver}, v.data());
    } else if (c.krylov) {
      FlatKrylov space(n, 1, Bv.data(), AB.data(), t.data(), v.data(), d.data(), mask, qv::dotseq, product);
      theta = qv::lowest_curvature(space, {.most = most, .first = 1, .residual = 1e-9, .solver = c.solver,
                                           .start_sign = true});
    } else {
      qv::FlatCurvatureSpace space(n, 4, Bv.data(), AB.data(), t.data(), v.data(), d.data(), mask, qv::dotseq,
                                   product);
      theta = qv::lowest_curvature(space, {.most = most, .first = 4, .residual = 1e-9, .solver = c.solver});
      qv::largest_positive(v.data(), n);
    }
    const double ref = c.masked ? e[0] : en[0];
    EXPECT_NEAR(theta, ref, 1e-12);
    EXPECT_LT(products, most);
    // v: a unit eigenvector of the (live) matrix, fixed elements untouched.
    qv::packed_products(A.data(), v.data(), Av.data(), n, 1);
    double norm = 0, r = 0;
    for (int i = 0; i < n; ++i) {
      norm += v[i] * v[i];
      if (mask != nullptr && mask[i] == 0) {
        EXPECT_EQ(v[i], 0.0);
        continue;
      }
      r += (Av[i] - theta * v[i]) * (Av[i] - theta * v[i]);
    }
    EXPECT_NEAR(norm, 1.0, 1e-12);
    EXPECT_LT(std::sqrt(r), 1e-8);
    if (!c.krylov) {
      int64_t big = 0;
      for (int i = 1; i < n; ++i)
        if (std::fabs(v[i]) > std::fabs(v[big])) big = i;
      EXPECT_GT(v[big], 0.0);
    }
  }
}

TEST_F(LowestEigenTest, DavidsonCurvatureSpaceIsCappedByTheLiveElements) {
  // Three live elements of eight and room for 24 vectors: the full space of
  // the live block after three products, so its lowest root to rounding
  // (the closed form of the 3 x 3 block's eigenvalues, by diagm).
  const int n = 8;
  dvec A(qv::packed_size(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) A[packed_index(i, j)] = i == j ? 0.5 * i - 1.0 : 0.1 * std::cos(1.0 + i + 2.0 * j);
  std::vector<char> live(n, 0);
  const int keep[] = {1, 4, 6};
  for (const int i : keep) live[i] = 1;
  dvec Am(qv::packed_size(3)), W(9), e(3), d(n);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) Am[packed_index(i, j)] = A[packed_index(keep[i], keep[j])];
  qv::diagm(Am.data(), W.data(), e.data(), 3);
  for (int i = 0; i < n; ++i) d[i] = A[packed_index(i, i)];
  int products = 0;
  const qv::FlatCurvatureSpace::Product product = [&](const double* b, double* y) {
    ++products;
    qv::packed_products(A.data(), b, y, n, 1);
  };
  dvec v(n, 7.0);
  const double theta = qv::davidson_curvature(
      n, d.data(), live.data(), product, {.most = 24, .first = 4, .residual = 0.0}, v.data());
  EXPECT_NEAR(theta, e[0], 1e-13);
  EXPECT_EQ(products, 3);
  for (int i = 0; i < n; ++i) {
    if (live[i] == 0) {
      EXPECT_EQ(v[i], 0.0);
    }
  }
  // Nothing live: no product, 0, v as it was.
  std::fill(live.begin(), live.end(), 0);
  std::fill(v.begin(), v.end(), 7.0);
  products = 0;
  EXPECT_EQ(qv::davidson_curvature(n, d.data(), live.data(), product, {.most = 24, .first = 4}, v.data()), 0.0);
  EXPECT_EQ(products, 0);
  EXPECT_EQ(v[0], 7.0);
}

TEST_F(LowestEigenTest, SpreadStartReachesABlockTheUnitStartsMiss) {
  // The block matrix of the Davidson test above, smaller: the four smallest
  // diagonal elements are even, so unit starts keep the search in the even
  // block (as the totally symmetric rotations of a symmetric point keep
  // it); the odd block's lowest root lies far below. The spread start gives
  // the lowest root of the whole matrix (diagm), the unit starts alone that
  // of the even block (diagm of the even elements).
  const int n = 40, half = n / 2;
  dvec A(qv::packed_size(n), 0.0), d(n);
  for (int i = 0; i < n; ++i) A[packed_index(i, i)] = i % 2 == 0 ? 0.01 * i : 1.0 + 0.01 * i;
  for (int i = 0; i + 2 < n; ++i) A[packed_index(i + 2, i)] = i % 2 == 0 ? 0.001 : -2.5;
  for (int i = 0; i < n; ++i) d[i] = A[packed_index(i, i)];
  dvec B = A, W(int64_t{n} * n), e(n), Ae(qv::packed_size(half)), We(int64_t{half} * half), ee(half);
  qv::diagm(B.data(), W.data(), e.data(), n);
  for (int i = 0; i < half; ++i)
    for (int j = 0; j <= i; ++j) Ae[packed_index(i, j)] = A[packed_index(2 * i, 2 * j)];
  qv::diagm(Ae.data(), We.data(), ee.data(), half);
  EXPECT_LT(e[0], ee[0] - 1.0);
  int products = 0;
  const qv::FlatCurvatureSpace::Product product = [&](const double* b, double* y) {
    ++products;
    qv::packed_products(A.data(), b, y, n, 1);
  };
  dvec v(n), Av(n);
  const double units = qv::davidson_curvature(
      n, d.data(), nullptr, product, {.most = 24, .first = 4, .residual = 1e-9}, v.data());
  EXPECT_NEAR(units, ee[0], 1e-10);
  for (int i = 1; i < n; i += 2) EXPECT_EQ(v[i], 0.0);
  products = 0;
  const double theta = qv::davidson_curvature(
      n, d.data(), nullptr, product, {.most = 30, .first = 4, .residual = 1e-9, .spread_start = true}, v.data());
  EXPECT_NEAR(theta, e[0], 1e-10);
  EXPECT_LT(products, 30);
  qv::packed_products(A.data(), v.data(), Av.data(), n, 1);
  double r = 0;
  for (int i = 0; i < n; ++i) r += (Av[i] - theta * v[i]) * (Av[i] - theta * v[i]);
  EXPECT_LT(std::sqrt(r), 1e-8);
  // All starts unit vectors: the spread one finds no room and is left out.
  products = 0;
  const double full = qv::davidson_curvature(
      n, d.data(), nullptr, product, {.most = 4, .first = 4, .residual = 1e-9, .spread_start = true}, v.data());
  EXPECT_EQ(products, 4);
  EXPECT_GT(full, ee[0] - 1e-12);
}

TEST_F(LowestEigenTest, SearchRestartedFromItsVectorConverges) {
  // A dense matrix whose lowest root a space of 6 vectors does not reach:
  // the residual davidson_curvature gives is |A v - theta v| of its own v
  // (computed here from packed products), and searches restarted from v
  // (p.start) lower the estimate every time, down to diagm's lowest root.
  const int n = 60;
  dvec A(qv::packed_size(n)), d(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      A[packed_index(i, j)] = i == j ? 0.02 * i - 0.3 : 0.05 * std::sin(1.0 + 3.0 * i + 7.0 * j);
  for (int i = 0; i < n; ++i) d[i] = A[packed_index(i, i)];
  dvec B = A, W(int64_t{n} * n), e(n);
  qv::diagm(B.data(), W.data(), e.data(), n);
  const qv::FlatCurvatureSpace::Product product = [&](const double* b, double* y) {
    qv::packed_products(A.data(), b, y, n, 1);
  };
  const auto left = [&](const dvec& v, double theta) {
    dvec Av(n);
    qv::packed_products(A.data(), v.data(), Av.data(), n, 1);
    double r = 0;
    for (int i = 0; i < n; ++i) r += (Av[i] - theta * v[i]) * (Av[i] - theta * v[i]);
    return std::sqrt(r);
  };
  dvec v(n);
  double residual = -1.0;
  double theta = qv::davidson_curvature(n, d.data(), nullptr, product,
                                        {.most = 6, .first = 2, .residual = 1e-10, .spread_start = true}, v.data(),
                                        &residual);
  EXPECT_GT(residual, 1e-3);
  EXPECT_NEAR(residual, left(v, theta), 1e-12);
  int restarts = 0;
  while (residual > 1e-7 && restarts < 40) {
    const dvec start = v;
    const double next = qv::davidson_curvature(
        n, d.data(), nullptr, product, {.most = 6, .first = 0, .residual = 1e-10, .start = start.data()}, v.data(),
        &residual);
    EXPECT_LE(next, theta + 1e-14);
    EXPECT_NEAR(residual, left(v, next), 1e-12);
    theta = next;
    ++restarts;
  }
  EXPECT_GT(restarts, 1);
  EXPECT_LT(residual, 1e-7);
  EXPECT_NEAR(theta, e[0], 1e-12);
}

TEST_F(LowestEigenTest, LowestCurvatureOfNoSpaceIsZero) {
  dvec B(4), AB(4), t(4), v(4), d(4, 1.0);
  qv::FlatCurvatureSpace space(4, 1, B.data(), AB.data(), t.data(), v.data(), d.data(), nullptr, qv::dotseq,
                               [](const double*, double*) { FAIL() << "no product without a space"; });
  EXPECT_EQ(qv::lowest_curvature(space, {.most = 0, .first = 1, .residual = 1e-9}), 0.0);
}

}  // namespace
