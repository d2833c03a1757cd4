// The passes the in-core drivers share, on a matrix whose spectrum is known
// by construction: H = Q diag(lambda) Q with Q a Householder reflection, so
// its lowest eigenvalue is lambda[0] exactly and its eigenvector the column
// Q e0, whatever the iteration does. The one-state DIIS pass of CCSDSD and
// CCSDSD(I) iterates H itself; the doubles pass of CID and CCD the bordered
// form H - H00: the reference row R = column 0, the doubles block A the rest
// (its lowest eigenvalue lambda[0] - H00). The Jacobi iteration of the
// CCSD-family drivers solves a linear system M x = b whose solution is
// chosen first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/in_core/amplitude_jacobi.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/state_diis.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int n = 6;
const double lambda[n] = {-1.0, 0.5, 1.2, 2.0, 3.0, 4.5};

struct Model {
  std::vector<double> H = std::vector<double>(n * n), Q = std::vector<double>(n * n);
  Model() {
    double v[n], vv = 0.0;
    for (int i = 0; i < n; ++i) {
      v[i] = (i == n - 1 ? 1.0 : 0.0) + 0.1 * (i + 1);
      vv += v[i] * v[i];
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Q[i * n + j] = (i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j] / vv;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) H[i * n + j] += Q[i * n + k] * lambda[k] * Q[j * n + k];
  }
};

double dot(const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

TEST(StateDiis, LowestStateOfAKnownSpectrum) {
  memm(nullptr, uint64_t{1} << 20, 0);  // the DIIS equations' scratch
  const Model m;
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  auto sigma = [&](const double* x, double* g) -> const double* {
    for (int i = 0; i < n; ++i) g[i] = dot(&m.H[i * n], x);
    return x;
  };
  // x += r / (shift - H_ii), normalised: the drivers' correction with a
  // fixed denominator.
  auto correct = [&](double* x, const double* r) {
    for (int i = 0; i < n; ++i) x[i] += r[i] / (-1.2 - m.H[i * n + i]);
    const double norm = std::sqrt(dot(x, x));
    for (int i = 0; i < n; ++i) x[i] /= norm;
  };
  const StateDiis s{"test", n, 40, 1e-10, "w:", false, product, sigma, correct};
  std::vector<double> x(n, 0.0), g(n), Xs(5 * n), Rs(5 * n), B(packed_size(5)), w(5);
  // The guess: the unit vector of the lowest diagonal element.
  int low = 0;
  for (int i = 1; i < n; ++i)
    if (m.H[i * n + i] < m.H[low * n + low]) low = i;
  x[low] = 1.0;
  DiisRing ring{Xs.data(), Rs.data(), B.data(), w.data(), n, 5};
  testing::internal::CaptureStdout();
  const double E = state_diis(s, ring, x.data(), g.data());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, lambda[0], 1e-12);
  // The vector is the column Q e0 up to its sign.
  double overlap = 0.0;
  for (int i = 0; i < n; ++i) overlap += m.Q[i * n] * x[i];
  EXPECT_NEAR(std::fabs(overlap), 1.0, 1e-10);
  EXPECT_NE(out.find(" iter= 0: E="), std::string::npos);
}

TEST(DoublesPass, QuotientOfTheBorderedMatrix) {
  const Model m;
  const double h00 = m.H[0];
  constexpr int k = n - 1;
  std::vector<double> R(k), A(k * k), T(k, 0.0), G(k);
  for (int i = 0; i < k; ++i) {
    R[i] = m.H[(i + 1) * n];
    for (int j = 0; j < k; ++j) A[i * k + j] = m.H[(i + 1) * n + j + 1] - (i == j ? h00 : 0.0);
  }
  auto product = [](double* a, double* b) {
    double s = 0.0;
    for (int i = 0; i < k; ++i) s += a[i] * b[i];
    return s;
  };
  auto residual = [&](double* g, double* t) {
    for (int i = 0; i < k; ++i) {
      g[i] = R[i];
      for (int j = 0; j < k; ++j) g[i] += A[i * k + j] * t[j];
    }
  };
  // T += G / D with the drivers' sign: D the negative diagonal.
  auto step = [&](double* t, double* g) {
    for (int i = 0; i < k; ++i) t[i] += g[i] / -A[i * k + i];
  };
  const DoublesPass<double*> s{"test",  200,      1e-11,       " E =%12.8lf, T =%12.8lf, G =%12.8lf\n",
                               product, residual, shift_of(k), step};
  testing::internal::CaptureStdout();
  double N = 0.0;
  const double E = doubles_pass(s, R.data(), T.data(), G.data(), &N);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, lambda[0] - h00, 1e-12);
  // (1, T) / sqrt(1 + N) is the eigenvector Q e0 up to its sign.
  double overlap = m.Q[0];
  for (int i = 0; i < k; ++i) overlap += m.Q[(i + 1) * n] * T[i];
  EXPECT_NEAR(std::fabs(overlap) / std::sqrt(1.0 + N), 1.0, 1e-10);
  EXPECT_NE(out.find(" E ="), std::string::npos);
}

// M = H / 10 + diag(1 ... 6) is diagonally dominant, so x += (b - M x) / diag(M)
// converges; b = M x* for a chosen x*, split as the drivers split their
// vectors: two singles (No = 1, Nv = 2) and four doubles.
struct LinearCase {
  int No = 1, Nv = 2;
  int64_t n1 = 2, L = 4;
  std::vector<double> M = std::vector<double>(n * n), b = std::vector<double>(n), g = std::vector<double>(n);
  double* G1() const { return const_cast<double*>(g.data()); }
  double* G2() const { return const_cast<double*>(g.data()) + 2; }
  double s1(const double* x, const double* y) const { return x[0] * y[0] + x[1] * y[1]; }
  double s2(const double* x, const double* y) const {
    double s = 0.0;
    for (int i = 0; i < 4; ++i) s += x[i] * y[i];
    return s;
  }
  void step(double* x1, double* x2) const {
    for (int i = 0; i < n; ++i) (i < 2 ? x1[i] : x2[i - 2]) += g[i] / M[i * n + i];
  }
};

TEST(AmplitudeJacobi, SolvesALinearSystemWithAndWithoutDiis) {
  memm(nullptr, uint64_t{1} << 20, 0);  // the DIIS stacks
  const Model m;
  const double solution[n] = {0.3, -0.2, 0.1, 0.05, -0.4, 0.25};
  int passes[2] = {0, 0};
  for (int with_diis = 0; with_diis < 2; ++with_diis) {
    LinearCase c;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c.M[i * n + j] = 0.1 * m.H[i * n + j] + (i == j ? i + 1.0 : 0.0);
    for (int i = 0; i < n; ++i) c.b[i] = dot(&c.M[i * n], solution);
    std::vector<double> x(n, 0.0);
    SinglesDoublesDiis diis;
    double* stacks = with_diis ? sd_diis_open(diis, c.No, c.Nv) : nullptr;
    const JacobiRun run{"test", 100, 1e-12, " v=%14.10lf x=%10.8lf,%10.8lf g=%10.8lf,%10.8lf\n", PassLine::parts};
    testing::internal::CaptureStdout();
    const double v = amplitude_jacobi(c, run, x.data(), x.data() + 2, with_diis ? &diis : nullptr, [&] {
      for (int i = 0; i < n; ++i) c.g[i] = c.b[i] - dot(&c.M[i * n], x.data());
      return dot(c.b.data(), x.data());
    });
    const std::string out = testing::internal::GetCapturedStdout();
    if (stacks) arena_free(stacks);
    // The extrapolation changes where a step starts, not the solution.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], solution[i], 1e-11) << "diis " << with_diis << ", x" << i;
    EXPECT_NEAR(v, dot(c.b.data(), solution), 1e-11);
    for (size_t at = out.find(" v="); at != std::string::npos; at = out.find(" v=", at + 1)) ++passes[with_diis];
  }
  // A line a pass, and more than one pass: the steps were taken.
  EXPECT_GT(passes[0], 1);
  EXPECT_GT(passes[1], 1);
}

}  // namespace

}  // namespace qv
