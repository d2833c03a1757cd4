// The fit coefficients d = V^-1 b of the Coulomb fit (riVmmDm, the product
// riFJmnn applies to b) against a quadruple-precision product of the same
// doubles: with a metric inverse whose elements cancel as those of the
// regularised inverse do, every d_f must be the rounded exact value (within
// two units in its last place), where a product rounded term by term is
// off by eps sum |V| |b|.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel_fixture.hpp"
#include "scf/ri/fit_coulomb.hpp"

namespace qv {
namespace {

TEST_F(FittedKernel, FitCoefficientsAreTheRoundedExactProduct) {
  const int64_t n = 150;
  // V = 1 + W / 10 + sum_k w_k q_k q_k^T, q_k orthonormal, with weights up
  // to 1e5 (2/v at the default shift), and b with its components along the
  // q_k removed: V b is of the size of b while its terms are 1e5 times larger.
  const int heavy = 6;
  std::vector<std::vector<double>> q(heavy);
  auto remove = [&](std::vector<double>& x, int upto) {
    for (int sweep = 0; sweep < 2; ++sweep)
      for (int k = 0; k < upto; ++k) {
        double s = 0.0;
        for (int64_t i = 0; i < n; ++i) s += q[k][i] * x[i];
        for (int64_t i = 0; i < n; ++i) x[i] -= s * q[k][i];
      }
  };
  for (int k = 0; k < heavy; ++k) {
    q[k] = waves(0.3 + 0.77 * k, n);
    remove(q[k], k);
    double s = 0.0;
    for (int64_t i = 0; i < n; ++i) s += q[k][i] * q[k][i];
    for (int64_t i = 0; i < n; ++i) q[k][i] /= std::sqrt(s);
  }
  std::vector<double> V(n * (n + 1) / 2), b = waves(2.1, n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double s = i == j ? 1.0 : 0.1 * wave(4.0, i * n + j);
      for (int k = 0; k < heavy; ++k) s += std::pow(10.0, 5 - k % 3) * q[k][i] * q[k][j];
      V[pk(i, j)] = s;
    }
  remove(b, heavy);
  put("VMM", V);
  put("b", b);
  riVmmDm("VMM", "b", "d", int(n), 1);
  const std::vector<double> d = get("d", n);
  double worst_rounded = 0.0, cancellation = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    __float128 exact = 0;
    double magnitude = 0.0, rounded = 0.0;
    for (int64_t j = 0; j < n; ++j) {
      exact += static_cast<__float128>(V[pk(i, j)]) * static_cast<__float128>(b[j]);
      magnitude += std::fabs(V[pk(i, j)] * b[j]);
      rounded += V[pk(i, j)] * b[j];
    }
    const double reference = static_cast<double>(exact);
    EXPECT_LE(std::fabs(d[i] - reference), 2.0 * DBL_EPSILON * std::fabs(reference) + 1e-28 * magnitude) << i;
    cancellation = std::max(cancellation, magnitude / std::fabs(reference));
    worst_rounded = std::max(worst_rounded, std::fabs(rounded - reference) / std::fabs(reference));
  }
  // The case is one where rounding term by term loses many digits.
  EXPECT_GT(cancellation, 1e4);
  EXPECT_GT(worst_rounded, 1e3 * DBL_EPSILON);
}

}  // namespace
}  // namespace qv
