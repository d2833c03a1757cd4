// The analytic kernel integrals and the double quadrature of the C6 kernel
// checks against closed forms for s Gaussians: two centres with the erf
// kernel (the Coulomb integral of the convolved Gaussian with the
// attenuated reduced exponent), one centre with either kernel as a radial
// integral of the convolved Gaussian, and the single-point quadrature
// W^2 K(0) phi_a phi_b.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dft/ks_scf/c6_kernel_tests.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

constexpr double kPi = std::numbers::pi;

int64_t packed_index(int64_t i) { return i * (i + 1) / 2; }

// Unit-norm s Gaussian: (2a/pi)^(3/4) exp(-a r^2).
double norm_s(double a) { return std::pow(2.0 * a / kPi, 0.75); }

// Integral of two unit-norm s Gaussians (exponents a, b) over the kernel,
// written through their convolution, a Gaussian of exponent mu = ab/(a+b)
// about the distance vector R.
double prefactor(double a, double b) {
  const double mu = a * b / (a + b);
  return norm_s(a) * norm_s(b) * std::pow(kPi * kPi / (a * b), 1.5) * std::pow(mu / kPi, 1.5);
}

// Two centres, kernel erf(w r)/r, w^2 = x: the convolved Gaussian has unit
// charge, so the integral is erf(sqrt(nu) R)/R, 1/nu = 1/a + 1/b + 1/x.
double erf_two_centre(double a, double b, double x, double R) {
  const double nu = 1.0 / (1.0 / a + 1.0 / b + 1.0 / x);
  return norm_s(a) * norm_s(b) * std::pow(kPi * kPi / (a * b), 1.5) * std::erf(std::sqrt(nu) * R) / R;
}

class C6KernelTests : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  // One s shell per atom: exponent a at the origin, b at (0, 0, R); or both
  // on one atom when R < 0.
  BasisBlock* pair(double a, double b, double R) {
    if (R < 0.0) {
      xyz_ = {0.0, 0.0, 0.0};
      return staged_basis({{staged_shell(0, {a}, {1.0}), staged_shell(0, {b}, {1.0})}}, xyz_.data());
    }
    xyz_ = {0.0, 0.0, 0.0, 0.3 * R, -0.4 * R, std::sqrt(0.75) * R};
    return staged_basis({{staged_shell(0, {a}, {1.0})}, {staged_shell(0, {b}, {1.0})}}, xyz_.data());
  }
  std::vector<double> xyz_;
};

TEST_F(C6KernelTests, ErfKernelBetweenTwoCentres) {
  struct Case {
    double a, b, R;
  };
  for (const Case c : {Case{0.8, 0.35, 1.7}, Case{3.0, 0.5, 0.6}, Case{0.2, 1.1, 4.0}}) {
    BasisBlock* b = pair(c.a, c.b, c.R);
    std::vector<double> U(3), V(3);
    v6_analytic(U.data(), V.data(), b, 0, 0.25);
    EXPECT_NEAR(U[1], erf_two_centre(c.a, c.b, 0.25, c.R), 1e-12) << c.a << " " << c.b << " " << c.R;
    arena_free(b);
  }
}

TEST_F(C6KernelTests, BothKernelsOnOneCentre) {
  struct Case {
    int mode;
    double x;
  };
  const double a = 1.3, b = 0.45, mu = a * b / (a + b);
  for (const Case c : {Case{0, 0.25}, Case{1, 4.0}, Case{1, 0.7}}) {
    BasisBlock* basis = pair(a, b, -1.0);
    std::vector<double> U(3), V(3);
    v6_analytic(U.data(), V.data(), basis, c.mode, c.x);
    const double radial_part =
        radial([&](double s) { return std::exp(-mu * s * s) * v6_kernel(s * s, c.mode, c.x); }, mu);
    EXPECT_NEAR(U[1], prefactor(a, b) * radial_part, 1e-10 * std::fabs(U[1])) << c.mode << " " << c.x;
    arena_free(basis);
  }
}

TEST_F(C6KernelTests, KernelAtZeroAndAwayFromIt) {
  EXPECT_NEAR(v6_kernel(0.0, 0, 0.25), 2.0 * std::sqrt(0.25 / kPi), 1e-14);
  EXPECT_NEAR(v6_kernel(2.3, 0, 0.25), std::erf(0.5 * std::sqrt(2.3)) / std::sqrt(2.3), 1e-14);
  EXPECT_DOUBLE_EQ(v6_kernel(0.0, 1, 4.0), 1.0 / 64.0);
  EXPECT_DOUBLE_EQ(v6_kernel(2.0, 1, 4.0), 1.0 / 216.0);
}

TEST_F(C6KernelTests, OnePointQuadrature) {
  const double a = 0.8, b = 0.35, R = 1.7;
  const double X[3] = {0.2, -0.1, 0.5}, W[1] = {0.37};
  for (int mode : {0, 1}) {
    const double x = mode == 0 ? 0.25 : 4.0;
    BasisBlock* basis = pair(a, b, R);
    const double d2 = std::pow(X[0] - xyz_[3], 2) + std::pow(X[1] - xyz_[4], 2) + std::pow(X[2] - xyz_[5], 2);
    const double phi[2] = {norm_s(a) * std::exp(-a * (X[0] * X[0] + X[1] * X[1] + X[2] * X[2])),
                           norm_s(b) * std::exp(-b * d2)};
    const double K0 = mode == 0 ? 2.0 * std::sqrt(x / kPi) : 1.0 / (x * x * x);
    std::vector<double> V(3, 9.0);
    test_sum_V6(V.data(), X, W, basis, mode, 1, x);
    for (int p = 0; p < 2; ++p)
      for (int q = 0; q <= p; ++q)
        EXPECT_NEAR(V[packed_index(p) + q], W[0] * W[0] * K0 * phi[p] * phi[q], 1e-15) << mode << " " << p << " " << q;
    arena_free(basis);
  }
}

TEST_F(C6KernelTests, PairStepStopsAtTheBoundAndSkipsEmptyLists) {
  // First point: functions 1 and 3; second point: functions 0, 2, 3.
  const double vi[2] = {2.0, 3.0}, vj[3] = {5.0, 7.0, 11.0};
  const int32_t ii[2] = {1, 3}, ij[3] = {0, 2, 3};
  std::vector<double> V(packed_index(4), 0.0);
  test_sum_V6ij(V.data(), vj, vi, ij, ii, 3, 0.5, 0);
  test_sum_V6ij(V.data(), vj, vi, ij, ii, 0, 0.5, 2);
  for (double v : V) EXPECT_EQ(v, 0.0);
  test_sum_V6ij(V.data(), vj, vi, ij, ii, 3, 0.5, 2);
  std::vector<double> expect(packed_index(4), 0.0);
  expect[packed_index(1) + 0] = 5.0 * 2.0 * 0.5;
  expect[packed_index(3) + 0] = 5.0 * 3.0 * 0.5;
  expect[packed_index(3) + 2] = 7.0 * 3.0 * 0.5;
  expect[packed_index(3) + 3] = 11.0 * 3.0 * 0.5;
  for (int64_t k = 0; k < packed_index(4); ++k) EXPECT_DOUBLE_EQ(V[k], expect[k]) << k;
}

}  // namespace
}  // namespace qv
