// The two forms of the fit-metric triangle. References: a metric of known
// eigenpairs (Q a product of Householder reflections with integer vectors,
// formed in long double) of condition 1e8, as met with the universal fit
// sets in minimal bases, and its quadratic forms b^T V^-1 b = sum_k
// (q_k . b)^2 / l_k in long double; riVinv's own inverse for the inverse the
// factor stands for.
#include "scf/ri/metric_factor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_metric.hpp"

namespace qv {
namespace {

constexpr int kOrder = 40;

int64_t lower(int64_t i, int64_t j) { return i * (i + 1) / 2 + j; }

class FactorForms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    Q_.assign(kOrder * kOrder, 0.0L);
    for (int i = 0; i < kOrder; ++i) Q_[i * kOrder + i] = 1.0L;
    for (int r = 0; r < 3; ++r) {
      std::vector<long double> u(kOrder);
      long double uu = 0.0L;
      for (int i = 0; i < kOrder; ++i) {
        u[i] = static_cast<long double>((i * (5 + 4 * r) + 2 * r + 1) % (13 + 2 * r)) - 6.0L;
        uu += u[i] * u[i];
      }
      for (int i = 0; i < kOrder; ++i) {
        long double qu = 0.0L;
        for (int k = 0; k < kOrder; ++k) qu += Q_[i * kOrder + k] * u[k];
        for (int k = 0; k < kOrder; ++k) Q_[i * kOrder + k] -= 2.0L * qu * u[k] / uu;
      }
    }
    // Eigenvalues 1e-8 .. 1, geometric.
    l_.resize(kOrder);
    for (int k = 0; k < kOrder; ++k) l_[k] = std::pow(10.0L, -8.0L + 8.0L * k / (kOrder - 1));
    V_.resize(kOrder * (kOrder + 1) / 2);
    for (int i = 0; i < kOrder; ++i)
      for (int j = 0; j <= i; ++j) {
        long double s = 0.0L;
        for (int k = 0; k < kOrder; ++k) s += Q_[i * kOrder + k] * l_[k] * Q_[j * kOrder + k];
        V_[lower(i, j)] = static_cast<double>(s);
      }
  }
  void TearDown() override { disk_close(); }
  // Triangle 0 of "M" after riVinv of V with the method and form.
  std::vector<double> stored(int method, double v, MetricForm form) {
    disk_write("M", 0, V_.data(), 8 * int64_t(V_.size()));
    testing::internal::CaptureStdout();
    riVinv("M", "M", 0, kOrder, method, v, false, form);
    testing::internal::GetCapturedStdout();
    return read(V_.size());
  }
  std::vector<double> read(size_t n) {
    std::vector<double> x(n);
    disk_read("M", 0, x.data(), 8 * int64_t(n));
    return x;
  }
  // x^T V^-1 y with the exact V^-1 (long double).
  long double exact(const std::vector<double>& x, const std::vector<double>& y) const {
    long double s = 0.0L;
    for (int k = 0; k < kOrder; ++k) {
      long double qx = 0.0L, qy = 0.0L;
      for (int i = 0; i < kOrder; ++i) {
        qx += Q_[i * kOrder + k] * x[i];
        qy += Q_[i * kOrder + k] * y[i];
      }
      s += qx * qy / l_[k];
    }
    return s;
  }
  // b = V c (long double, rounded) for a c of order 1: a fitted density.
  std::vector<double> projection(int seed) const {
    std::vector<double> b(kOrder);
    for (int i = 0; i < kOrder; ++i) {
      long double s = 0.0L;
      for (int j = 0; j < kOrder; ++j) {
        const long double c = static_cast<long double>((j * (3 + seed) + seed) % 7) - 3.0L;
        long double v = 0.0L;
        for (int k = 0; k < kOrder; ++k) v += Q_[i * kOrder + k] * l_[k] * Q_[j * kOrder + k];
        s += v * c;
      }
      b[i] = static_cast<double>(s);
    }
    return b;
  }
  std::vector<long double> Q_, l_;
  std::vector<double> V_;
};

double inner(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

TEST_F(FactorForms, OnlyTheFactorIsMarked) {
  const struct {
    int method;
    double v;
    MetricForm form;
    bool factor;
  } cases[] = {
      {0, 0.0, MetricForm::factor, true},    {0, 0.0, MetricForm::inverse, false},
      {1, 1e-4, MetricForm::factor, false},  {2, 1.52587890625e-05, MetricForm::factor, false},
      {-1, 1e-6, MetricForm::factor, false}, {-1, 1e3, MetricForm::factor, false},  // every eigenvalue dropped
  };
  for (const auto& c : cases) {
    const std::vector<double> t = stored(c.method, c.v, c.form);
    EXPECT_EQ(fit::holds_factor(t.data()), c.factor) << c.method;
    EXPECT_EQ(fit::read_metric("M", kOrder, 0, false).factor, c.factor) << c.method;
  }
}

TEST_F(FactorForms, FactorGivesTheQuadraticFormsOfTheExactInverse) {
  stored(0, 0.0, MetricForm::factor);
  const fit::MetricTriangle F = fit::read_metric("M", kOrder, 0, false);
  ASSERT_TRUE(F.factor);
  const std::vector<double> W = stored(0, 0.0, MetricForm::inverse);
  const fit::MetricTriangle I = fit::read_metric("M", kOrder, 0, false);
  ASSERT_FALSE(I.factor);
  for (int seed = 0; seed < 3; ++seed) {
    const std::vector<double> a = projection(seed), b = projection(seed + 3);
    const double ref = static_cast<double>(exact(a, b)), scale = std::sqrt(double(exact(a, a) * exact(b, b)));
    std::vector<double> x(kOrder), y(kOrder), ha(kOrder), hb(kOrder), w(kOrder);
    fit::inverse_times(F, b.data(), x.data(), 1);
    fit::half_solve(F, a.data(), ha.data(), 1);
    fit::half_solve(F, b.data(), hb.data(), 1);
    fit::inverse_times(I, b.data(), w.data(), 1);
    const double solve = std::fabs(inner(a, x) - ref) / scale, half = std::fabs(inner(ha, hb) - ref) / scale;
    const double formed = std::fabs(inner(a, w) - ref) / scale;
    std::printf("seed %d: solve %.1e, half solve %.1e, formed inverse %.1e\n", seed, solve, half, formed);
    EXPECT_LT(solve, 1e-13) << seed;
    EXPECT_LT(half, 1e-13) << seed;
    // The formed inverse, contracted as accurately as doubles allow, is the
    // wrong answer the factor mends (3e-11 .. 9e-11 here).
    EXPECT_GT(formed, 1e-12) << seed;
  }
}

TEST_F(FactorForms, InverseOfTheFactorIsTheStoredInverse) {
  const std::vector<double> W = stored(0, 0.0, MetricForm::inverse);
  stored(0, 0.0, MetricForm::factor);
  EXPECT_EQ(fit::packed_inverse(fit::read_metric("M", kOrder, 0, false), false), W);
  // An inverse passes as it stands.
  stored(2, 1e-4, MetricForm::factor);
  EXPECT_EQ(fit::packed_inverse(fit::read_metric("M", kOrder, 0, false), false), read(V_.size()));
}

}  // namespace
}  // namespace qv
