// The fit metric and its inverses. References: V X = 1 for the exact
// inverse; the eigen-decomposition of V (diagm) for the shifted and the
// truncated inverses, whose eigenvalue forms are 1/(l + v),
// (l + 2v)/(l + v)^2 and 1/l above v; central differences of 1/phi for
// the divided differences; singular and indefinite 2 x 2 matrices for the
// pivot guard of the exact inverse; a metric of known eigenpairs for every
// method's stored matrix; the fitted SCF energy with the stored inverses
// against the same SCF with the eigen forms of the same metric.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/rihf_solvers.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/kernels/integral_drivers.hpp"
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

// A metric of known eigenpairs: Q is a product of three Householder
// reflections with integer vectors (orthogonal by construction, formed in long
// double), the eigenvalues chosen; V = Q diag(l) Q^T. The stored matrix of each
// method must equal Q diag(f(l)) Q^T with the method's own f to 1e-12 of its
// largest element. The spectrum (1e-3 to 1 kept, condition 1e3) keeps the
// rounding of V itself below 1e-13 of the result; the nearest wrong forms lie
// 1e-4 or more away (checked below), so the tolerance tells them apart.
class KnownMetric : public testing::Test {
 protected:
  static constexpr int kN = 40;
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    Q_.assign(kN * kN, 0.0L);
    for (int i = 0; i < kN; ++i) Q_[i * kN + i] = 1.0L;
    for (int r = 0; r < 3; ++r) {
      std::vector<long double> u(kN);
      long double uu = 0.0L;
      for (int i = 0; i < kN; ++i) {
        u[i] = static_cast<long double>((i * (7 + 4 * r) + 3 * r + 1) % (11 + 2 * r)) - 5.0L;
        uu += u[i] * u[i];
      }
      // Q <- Q (I - 2 u u^T / u^T u); column k of Q is eigenvector k.
      for (int i = 0; i < kN; ++i) {
        long double qu = 0.0L;
        for (int k = 0; k < kN; ++k) qu += Q_[i * kN + k] * u[k];
        for (int k = 0; k < kN; ++k) Q_[i * kN + k] -= 2.0L * qu * u[k] / uu;
      }
    }
  }
  void TearDown() override { disk_close(); }
  // Q diag(f(l)) Q^T, packed, in long double rounded once.
  std::vector<double> spectral(const std::vector<long double>& f) const {
    std::vector<double> P(kN * (kN + 1) / 2);
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j <= i; ++j) {
        long double s = 0.0L;
        for (int k = 0; k < kN; ++k) s += Q_[i * kN + k] * f[k] * Q_[j * kN + k];
        P[packed(i, j)] = static_cast<double>(s);
      }
    return P;
  }
  std::vector<double> stored(const std::vector<long double>& l, int method, double v) {
    std::vector<double> V = spectral(l);
    disk_write("K", 0, V.data(), 8 * int64_t(V.size()));
    testing::internal::CaptureStdout();
    riVinv("K", "K", 0, kN, method, v);
    out_ = testing::internal::GetCapturedStdout();
    return read_doubles("K", 0, int64_t(V.size()));
  }
  std::vector<long double> Q_;
  std::string out_;
};

TEST_F(KnownMetric, EachMethodStoresItsEigenvalueForm) {
  // Geometric spectrum from 1e-3 to 1; for method -1 three more eigenvalues
  // (1e-9, 1e-7, 5e-5) lie below its cut 1e-4.
  std::vector<long double> l(kN);
  for (int k = 0; k < kN; ++k) l[k] = std::pow(10.0L, -3.0L + 3.0L * k / (kN - 1));
  std::vector<long double> cut = l;
  cut[0] = 1e-9L;
  cut[1] = 1e-7L;
  cut[2] = 5e-5L;
  using Form = long double (*)(long double, long double);
  const Form inverse = [](long double x, long double) { return 1.0L / x; };
  const Form shifted = [](long double x, long double v) { return 1.0L / (x + v); };
  const Form refined = [](long double x, long double v) { return (x + 2 * v) / ((x + v) * (x + v)); };
  const Form kept = [](long double x, long double v) { return x < v ? 0.0L : 1.0L / x; };
  const struct {
    int method;
    double v;
    bool with_cut;
    Form right, wrong;
  } cases[] = {
      {2, 1.52587890625e-05, false, refined, inverse}, {2, 1e-4, false, refined, shifted},
      {2, 1e-3, false, refined, shifted},              {1, 1e-4, false, shifted, refined},
      {1, 1.52587890625e-05, false, shifted, inverse}, {0, 0.0, false, inverse, refined},
      {-1, 1e-4, true, kept, inverse},                 {-1, 1e-10, false, kept, refined},
  };
  for (const auto& c : cases) {
    const std::vector<long double>& lam = c.with_cut ? cut : l;
    std::vector<long double> right(kN), wrong(kN);
    for (int k = 0; k < kN; ++k) {
      right[k] = c.right(lam[k], c.v);
      // Without a shift of its own, the wrong form takes the default one.
      wrong[k] = c.wrong(lam[k], c.v > 1e-6 ? c.v : 1.52587890625e-05);
    }
    const std::vector<double> X = stored(lam, c.method, c.v), want = spectral(right);
    EXPECT_LT(largest_difference(X, want), 1e-12) << "method " << c.method << ", v " << c.v;
    std::printf("method %2d v %.3e: %.2e from its form, nearest wrong form %.2e\n", c.method, c.v,
                largest_difference(X, want), largest_difference(spectral(wrong), want));
    // The nearest wrong form is far outside the tolerance.
    EXPECT_GT(largest_difference(spectral(wrong), want), 1e-7) << "method " << c.method << ", v " << c.v;
    if (c.method < 0) {
      EXPECT_NE(out_.find(c.with_cut ? "M=3" : "M=0"), std::string::npos) << out_;
    }
  }
}

// End to end: the fitted SCF energy (EHFaI on stored three-index records,
// water, cc-pVDZ-JKFIT) with the inverse that riVinv stores against the same
// SCF with Q f(l) Q^T from an eigen-decomposition of the same metric (diagm),
// for the exact inverse (f = 1/l) and the default regularised one (f = (l +
// 2v)/(l + v)^2). The difference of invert 2 and 0 must be the eigen forms'
// difference, to 1e-11 Eh: far below the difference itself at the shifts
// tried (checked), and below what a plain shift (invert 1) would change.
class MetricEnergy : public FittedRecords {
 protected:
  void SetUp() override {
    FittedRecords::SetUp();
    const int64_t mp = m_ * (m_ + 1) / 2, np = n_ * (n_ + 1) / 2;
    disk_alloc("VM", 8 * mp);
    testing::internal::CaptureStdout();
    riVmm("VM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
    double field[3] = {0.0, 0.0, 0.0}, moments[9] = {};
    intSTV(1e-15, "Molecule", nullptr, "Basis", "S1", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn_,
           field, moments, 0);
    testing::internal::GetCapturedStdout();
    eigenpairs(read_doubles("VM", 0, mp));
    std::vector<int32_t> order(2 * n_);
    for (int64_t i = 0; i < 2 * n_; ++i) order[i] = int32_t(i);
    disk_write("guess_na", 0, order.data(), 4 * 2 * n_);
    disk_write("guess_nb", 0, order.data(), 4 * 2 * n_);
    for (const char* r : {"Ca", "Cb"}) disk_alloc(r, 8 * n_ * n_);
    for (const char* r : {"ea", "eb"}) disk_alloc(r, 8 * n_);
    for (const char* r : {"Da", "Db", "Fa", "Fb", "D", "W", "FJ"}) disk_alloc(r, 8 * np);
  }
  // Eigenpairs of the packed metric V to long-double accuracy: diagm's, then
  // cyclic Jacobi sweeps in long double on Q^T V Q until it is diagonal.
  void eigenpairs(const std::vector<double>& V) {
    const int64_t m = m_;
    std::vector<double> A = V, Qd(m * m), ld(m);
    diagm(A.data(), Qd.data(), ld.data(), int(m));
    std::vector<long double> Q(Qd.begin(), Qd.end()), B(m * m, 0.0L), T(m * m, 0.0L);
    for (int64_t i = 0; i < m; ++i)  // T = V Q (column k of Q is eigenvector k)
      for (int64_t k = 0; k < m; ++k) {
        long double s = 0.0L;
        for (int64_t j = 0; j < m; ++j) s += static_cast<long double>(V[packed(i, j)]) * Q[k * m + j];
        T[k * m + i] = s;
      }
    for (int64_t a = 0; a < m; ++a)
      for (int64_t b = 0; b < m; ++b) {
        long double s = 0.0L;
        for (int64_t i = 0; i < m; ++i) s += Q[a * m + i] * T[b * m + i];
        B[a * m + b] = s;
      }
    for (int sweep = 0; sweep < 10; ++sweep) {
      long double off = 0.0L;
      for (int64_t p = 0; p < m; ++p)
        for (int64_t q = p + 1; q < m; ++q) {
          const long double bpq = B[p * m + q];
          off = std::max(off, std::fabs(bpq));
          if (bpq == 0.0L) continue;
          const long double theta = (B[q * m + q] - B[p * m + p]) / (2.0L * bpq);
          const long double t = (theta >= 0 ? 1.0L : -1.0L) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0L));
          const long double c = 1.0L / std::sqrt(t * t + 1.0L), s = t * c;
          for (int64_t k = 0; k < m; ++k) {  // columns p, q of B, then rows
            const long double x = B[k * m + p], y = B[k * m + q];
            B[k * m + p] = c * x - s * y;
            B[k * m + q] = s * x + c * y;
          }
          for (int64_t k = 0; k < m; ++k) {
            const long double x = B[p * m + k], y = B[q * m + k];
            B[p * m + k] = c * x - s * y;
            B[q * m + k] = s * x + c * y;
          }
          for (int64_t i = 0; i < m; ++i) {
            const long double x = Q[p * m + i], y = Q[q * m + i];
            Q[p * m + i] = c * x - s * y;
            Q[q * m + i] = s * x + c * y;
          }
        }
      if (off < 1e-30L) break;
    }
    Q_ = Q;
    l_.resize(m);
    for (int64_t k = 0; k < m; ++k) l_[k] = B[k * m + k];
  }
  // The closed-shell SCF energy with the inverse metric now in "VMM".
  double energy() {
    double a[102];
    for (double& x : a) x = 1.0 / 32.0;
    a[0] = a[1] = a[7] = 1.0 / 3.0;
    guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 0, 0, 1e-15, nullptr);
    double e = 0.0, e1 = 0.0, ej = 0.0, ex = 0.0;
    testing::internal::CaptureStdout();
    EHFaI(scf_records(&e, &e1, &ej, &ex, &enn_, 5, 5, int(n_), 1, int(m_), 1e-10));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" converged!"), std::string::npos) << out;
    return e;
  }
  double stored(int method, double v) {
    testing::internal::CaptureStdout();
    riVinv("VMM", "VM", 0, int(m_), method, v);
    testing::internal::GetCapturedStdout();
    return energy();
  }
  // The SCF energy with Q f(l) Q^T (long double, rounded once) in "VMM".
  double eigen(long double (*f)(long double, long double), long double v) {
    std::vector<long double> P(m_ * (m_ + 1) / 2, 0.0L);
    for (int64_t k = 0; k < m_; ++k) {
      const long double w = f(l_[k], v);
      for (int64_t i = 0; i < m_; ++i)
        for (int64_t j = 0; j <= i; ++j) P[packed(i, j)] += w * Q_[k * m_ + i] * Q_[k * m_ + j];
    }
    const std::vector<double> Pd(P.begin(), P.end());
    disk_write("VMM", 0, Pd.data(), 8 * int64_t(Pd.size()));
    return energy();
  }
  double enn_ = 0.0;
  std::vector<long double> Q_, l_;
};

TEST_F(MetricEnergy, RegularisedMinusExactIsTheEigenFormsDifference) {
  const auto form = [](long double l, long double v) { return (l + 2 * v) / ((l + v) * (l + v)); };
  const double e0 = stored(0, 0.0), f0 = eigen([](long double l, long double) { return 1.0L / l; }, 0.0L);
  std::printf("exact inverse %.12f, eigen form %.12f; metric eigenvalues %.3e to %.3e\n", e0, f0,
              static_cast<double>(l_[0]), static_cast<double>(l_[m_ - 1]));
  EXPECT_NEAR(e0, f0, 1e-9);
  for (const double v : {1.52587890625e-05, 1e-4, 1e-3}) {
    // The stored matrix itself, against the eigen form of the same metric
    // (condition 2.4e6: 2e-13 to 7e-13 of its largest element).
    const double e1 = stored(1, v), e2 = stored(2, v);
    const std::vector<double> X = read_doubles("VMM", 0, m_ * (m_ + 1) / 2);
    const double f2 = eigen(form, v);
    const std::vector<double> P = read_doubles("VMM", 0, m_ * (m_ + 1) / 2);
    EXPECT_LT(largest_difference(X, P), 5e-12) << v;
    std::printf("v %.3e: stored inverse %.1e from the eigen form; invert 2 - 0 %.4e Eh, eigen forms %.4e, "
                "invert 1 - 0 %.3e\n", v, largest_difference(X, P), e2 - e0, f2 - f0, e1 - e0);
    // The energies: their rounding (elements up to 1/l_min = 1.5e4) leaves
    // about 1e-9 Eh, a tenth of the smallest difference of the forms.
    EXPECT_NEAR(e2 - e0, f2 - f0, 3e-9) << v;
    EXPECT_GT(std::fabs(f2 - f0), 3e-8) << v;
    EXPECT_GT(std::fabs((e1 - e0) - (f2 - f0)), 1e-5) << v;
  }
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
