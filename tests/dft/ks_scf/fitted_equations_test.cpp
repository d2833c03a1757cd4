// The fit equations against the eigen-decomposition of the metric: the
// exact solve gives A x = b; the shifted solve (A + s) x = b; the refined
// shifted solve has the eigenvalue form (l + 2s)/(l + s)^2 (one refinement
// step), which tends to 1/l as s goes to zero and with s = 0 equals the
// exact solve; all in place and apart, for several right-hand sides.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dft/ks_scf/fitted_equations.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

constexpr int kM = 14;
constexpr int kRhs = 3;

int64_t tri(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

class FitEquations : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    // A Coulomb-like metric: 1/sqrt(1 + (x_i - x_j)^2) over close points,
    // positive definite with eigenvalues spread over several decades.
    A_.resize(kM * (kM + 1) / 2);
    for (int i = 0; i < kM; ++i)
      for (int j = 0; j <= i; ++j) {
        const double d = 0.37 * (i - j);
        A_[tri(i, j)] = 1.0 / std::sqrt(1.0 + d * d) + (i == j ? 0.05 : 0.0);
      }
    b_.resize(kM * kRhs);
    for (int k = 0; k < kM * kRhs; ++k) b_[k] = std::sin(0.7 * k + 0.3);
    std::vector<double> W = A_;
    V_.resize(kM * kM);
    l_.resize(kM);
    diagm(W.data(), V_.data(), l_.data(), kM);
  }
  // x = sum_k f(l_k) q_k q_k^T b for each right-hand side.
  template <typename F>
  std::vector<double> spectral(F f) const {
    std::vector<double> x(kM * kRhs, 0.0);
    for (int r = 0; r < kRhs; ++r)
      for (int k = 0; k < kM; ++k) {
        double c = 0.0;
        for (int i = 0; i < kM; ++i) c += V_[k * kM + i] * b_[r * kM + i];
        for (int i = 0; i < kM; ++i) x[r * kM + i] += f(l_[k]) * c * V_[k * kM + i];
      }
    return x;
  }
  std::vector<double> solve(int mode, double shift, bool in_place) const {
    std::vector<double> F(dfeqn_size(kM, mode) + 1);
    std::copy(A_.begin(), A_.end(), F.begin());
    dfeqn_factor(F.data(), kM, mode);
    std::vector<double> x(kM * kRhs, 0.0), b = b_;
    if (in_place) {
      dfeqn(F.data(), b.data(), b.data(), kM, kRhs, mode, shift);
      return b;
    }
    dfeqn(F.data(), x.data(), b.data(), kM, kRhs, mode, shift);
    EXPECT_EQ(b, b_) << "b changed";
    return x;
  }
  static double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
  }
  std::vector<double> A_, b_, V_, l_;
};

TEST_F(FitEquations, ModesAgainstTheirEigenvalueForms) {
  ASSERT_GT(l_[0], 0.0);
  const double s = 1e-2;  // large enough that each form differs from the others
  struct Case {
    int mode;
    double shift;
    double (*f)(double, double);
  };
  const Case cases[] = {
      {0, s, [](double l, double) { return 1.0 / l; }},  // mode 0 ignores the shift
      {1, s, [](double l, double v) { return 1.0 / (l + v); }},
      {2, s, [](double l, double v) { return (l + 2.0 * v) / ((l + v) * (l + v)); }},
      {-3, s, [](double l, double v) { return (l + 2.0 * v) / ((l + v) * (l + v)); }},  // any other mode is 2
      {1, 0.0, [](double l, double) { return 1.0 / l; }},
      {2, 0.0, [](double l, double) { return 1.0 / l; }},
  };
  for (const Case& c : cases) {
    const std::vector<double> want = spectral([&](double l) { return c.f(l, c.shift); });
    for (bool in_place : {false, true}) {
      const std::vector<double> x = solve(c.mode, c.shift, in_place);
      EXPECT_LT(largest_difference(x, want), 1e-9) << "mode " << c.mode << " shift " << c.shift;
    }
  }
  // The refinement brings the shifted solve within s^2 of the exact one.
  const std::vector<double> exact = spectral([](double l) { return 1.0 / l; });
  const double one = largest_difference(solve(1, 1e-6, false), exact);
  const double two = largest_difference(solve(2, 1e-6, false), exact);
  EXPECT_GT(one, 1e-7);
  EXPECT_LT(two, 1e-9);
}

}  // namespace
}  // namespace qv
