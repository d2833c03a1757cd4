// The fit metric and its inverses. References: V X = 1 for the exact
// inverse; the eigen-decomposition of V (diagm) for the shifted and the
// truncated inverses, whose eigenvalue forms are 1/(l + v),
// (l + 2v)/(l + v)^2 and 1/l above v; central differences of 1/phi for
// the divided differences; singular and indefinite 2 x 2 matrices for the
// pivot guard of the exact inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "scf/ri/fit_metric.hpp"
#include "support/stop_expect.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

class FitMetric : public Fitted {
 protected:
  // The metric of the fit set into slot 0 of "VMM", and its eigenpairs.
  void metric() {
    disk_alloc("VMM", 8 * 3 * (m_ * (m_ + 1) / 2));
    testing::internal::CaptureStdout();
    riVmm("VMM", "s", "mm_b", "Molecule", "Basis2", 0, 0.0, 0);
    testing::internal::GetCapturedStdout();
    V_ = read_doubles("VMM", 0, m_ * (m_ + 1) / 2);
    std::vector<double> A = V_;
    Q_.resize(m_ * m_);
    l_.resize(m_);
    diagm(A.data(), Q_.data(), l_.data(), int(m_));
  }
  // Q f(l) Q^T, packed.
  std::vector<double> spectral(const std::function<double(double)>& f) const {
    std::vector<double> P(m_ * (m_ + 1) / 2, 0.0);
    for (int64_t k = 0; k < m_; ++k) {
      const double w = f(l_[k]);
      for (int64_t i = 0; i < m_; ++i)
        for (int64_t j = 0; j <= i; ++j) P[packed(i, j)] += w * Q_[k * m_ + i] * Q_[k * m_ + j];
    }
    return P;
  }
  std::vector<double> inverse(int method, double v) {
    testing::internal::CaptureStdout();
    riVinv("X", "VMM", 0, int(m_), method, v);
    out_ = testing::internal::GetCapturedStdout();
    return read_doubles("X", 0, m_ * (m_ + 1) / 2);
  }
  std::vector<double> V_, Q_, l_;
  std::string out_;
};

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0, big = 0.0;
  for (size_t k = 0; k < a.size(); ++k) {
    d = std::max(d, std::fabs(a[k] - b[k]));
    big = std::max(big, std::fabs(b[k]));
  }
  return d / std::max(big, 1e-300);
}

TEST_F(FitMetric, ExactInverseTimesMetricIsOne) {
  metric();
  EXPECT_EQ(m_, 116);
  for (int64_t i = 0; i < m_; ++i) EXPECT_GT(V_[packed(i, i)], 0.0);
  const std::vector<double> X = unpack(inverse(0, 0.0), m_), V = unpack(V_, m_);
  double worst = 0.0;
  for (int64_t i = 0; i < m_; ++i)
    for (int64_t j = 0; j < m_; ++j) {
      double s = 0.0;
      for (int64_t k = 0; k < m_; ++k) s += V[i * m_ + k] * X[k * m_ + j];
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-9);
  EXPECT_NE(out_.find(" vmax="), std::string::npos);
  // The fit shell table.
  std::vector<int32_t> shells(b_.fit->nshell + 1);
  disk_read("mm_b", 0, shells.data(), 4 * int64_t(shells.size()));
  EXPECT_EQ(shells.back(), m_);
  // The charge of every fit function, as the overlap with a flat function.
  const std::vector<double> s = read_doubles("s", 0, 4 * m_);
  EXPECT_GT(*std::max_element(s.begin(), s.begin() + m_), 0.0);
}

TEST_F(FitMetric, RegularisedInversesFollowTheirEigenvalueForms) {
  metric();
  const double v = 1.52587890625e-05;
  struct Case {
    int method;
    double v;
    std::function<double(double)> f;
    double tol;
  };
  const Case cases[] = {
      {1, 0.0, [](double l) { return 1.0 / l; }, 1e-8},
      {1, v, [v](double l) { return 1.0 / (l + v); }, 1e-9},
      {2, v, [v](double l) { return (l + 2 * v) / ((l + v) * (l + v)); }, 1e-9},
      {2, 1e-3, [](double l) { return (l + 2e-3) / ((l + 1e-3) * (l + 1e-3)); }, 1e-9},
      {-1, 1e-4, [](double l) { return l < 1e-4 ? 0.0 : 1.0 / l; }, 1e-9},
      {-1, 1e-20, [](double l) { return 1.0 / l; }, 1e-8},
  };
  for (const Case& c : cases)
    EXPECT_LT(largest_difference(inverse(c.method, c.v), spectral(c.f)), c.tol) << c.method << " " << c.v;
  // Method 1 without a shift is the exact inverse.
  EXPECT_LT(largest_difference(inverse(1, 0.0), inverse(0, 0.0)), 1e-8);
  // Every eigenvalue below v: nothing kept.
  const std::vector<double> none = inverse(-1, 1e3);
  EXPECT_EQ(*std::max_element(none.begin(), none.end()), 0.0);
  EXPECT_EQ(*std::min_element(none.begin(), none.end()), 0.0);
  EXPECT_NE(out_.find("M=116"), std::string::npos);
}

TEST_F(FitMetric, ExactInverseRefusesASingularMetric) {
  const struct {
    std::vector<double> packed;
  } cases[] = {{{1.0, 1.0, 1.0}}, {{1.0, 2.0, 1.0}}, {{1.0, 0.5, 0.25 + 1e-17}}};
  for (const auto& c : cases) {
    disk_write("W", 0, c.packed.data(), 8 * 3);
    QV_EXPECT_STOP(riVinv("W", "W", 0, 2, 0, 0.0), "invert=0: the fit metric is singular");
  }
  // A regular 2 x 2 passes.
  const double regular[3] = {2.0, 1.0, 2.0};
  disk_write("R", 0, regular, sizeof regular);
  testing::internal::CaptureStdout();
  riVinv("R", "R", 0, 2, 0, 0.0);
  testing::internal::GetCapturedStdout();
  const std::vector<double> x = read_doubles("R", 0, 3);
  EXPECT_NEAR(x[0], 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(x[1], -1.0 / 3.0, 1e-15);
  EXPECT_NEAR(x[2], 2.0 / 3.0, 1e-15);
}

TEST(FitDividedDifferences, AgreeWithTheDerivativeOfOneOverPhi) {
  auto inv_phi = [](double l, double c) { return l > 0.0 ? l / -std::expm1(-c * l) : 1.0 / c; };
  EXPECT_DOUBLE_EQ(rif1ij(0.0, 0.0, 3.0), 0.5);
  EXPECT_DOUBLE_EQ(rif1ij(-1.0, 0.0, 2.0), 0.5);
  for (const double c : {0.5, 2.0, 65536.0})
    for (const double a : {1e-6, 0.3, 2.0}) {
      const double h = 1e-4 * std::min(std::max(a, 0.01), 1.0 / c);
      const double fd = (inv_phi(a + h, c) - inv_phi(a - h, c)) / (2 * h);
      EXPECT_NEAR(rif1ij(a, a, c), fd, 1e-6 * std::max(1.0, std::fabs(fd))) << a << " " << c;
      const double b = 1.7 * a;
      const double dd = (inv_phi(a, c) - inv_phi(b, c)) / (a - b);
      EXPECT_NEAR(rif1ij(a, b, c), dd, 1e-10 * std::max(1.0, std::fabs(dd)));
      EXPECT_DOUBLE_EQ(rif1ij(a, b, c), rif1ij(b, a, c));
    }
  double P[3] = {1.0, 2.0, 3.0};
  const double l[2] = {0.2, 0.9};
  riXnn(P, l, 2, 1.5);
  EXPECT_DOUBLE_EQ(P[0], rif1ij(0.2, 0.2, 1.5));
  EXPECT_DOUBLE_EQ(P[1], 2.0 * rif1ij(0.2, 0.9, 1.5));
  EXPECT_DOUBLE_EQ(P[2], 3.0 * rif1ij(0.9, 0.9, 1.5));
}

}  // namespace
}  // namespace qv
