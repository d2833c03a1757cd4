// The lowest eigenpairs by block Davidson. References: matrices with
// prescribed eigenvalues (tests/support/spectra.hpp: the eigenvalues are
// exact to rounding, the vectors spread over every component), a degenerate
// lowest pair, a cluster 1e-7 apart, and a block-diagonal matrix whose lowest
// root lies in the block holding none of the smallest diagonal elements
// (unit start vectors alone keep to the other block and miss it).
#include "numlib/numerics/lowest_eigen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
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

}  // namespace
