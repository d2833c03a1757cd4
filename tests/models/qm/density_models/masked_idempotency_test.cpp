// The masked idempotency functional: its value against a dense evaluation,
// its gradient and second derivative against the check's central
// differences; D(A) of the conjugate gradients satisfies the stationarity
// condition at tr D = N (dense residual), n = 1 gives D = N; the forward and
// transpose derivatives of D(A) agree with each other and with differences;
// the optimiser makes the masked density idempotent from a scalar start and,
// with a tolerance met at entry, prints one line and leaves A alone.
#include "models/qm/density_models/masked_idempotency.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"

namespace qv {
namespace {

using dmt::Mat;

constexpr int kN = 5, kM = kN * (kN + 1) / 2;

// A mask with unit diagonal and off-diagonal weights in (0.3, 1].
Mat mask(std::mt19937& g) {
  std::uniform_real_distribution<double> u(0.3, 1.0);
  Mat Z(kM);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) Z[i * (i + 1) / 2 + j] = i == j ? 1.0 : u(g);
  return Z;
}

Mat hadamard(const Mat& a, const Mat& b) {
  Mat c(a.size());
  for (size_t p = 0; p < a.size(); ++p) c[p] = a[p] * b[p];
  return c;
}

double full_inner(const Mat& X, const Mat& Y) {
  double s = 0;
  for (size_t p = 0; p < X.size(); ++p) s += X[p] * Y[p];
  return s;
}

// All numbers after the given prefix on lines that start with it.
std::vector<double> numbers_after(const std::string& out, const std::string& prefix) {
  std::vector<double> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) v.push_back(std::atof(line.c_str() + prefix.size()));
  return v;
}

TEST(QmMaskedIdempotency, ValueAndDerivatives) {
  std::mt19937 g(11);
  const Mat Z = mask(g), F = dmt::random_symmetric_packed(g, kN), A = dmt::random_symmetric_packed(g, kN);
  const Mat D = dmt::random_symmetric_packed(g, kN);
  const double N = 2, c1 = 0.3, c2 = 0.7;
  Mat G(kM), Y(kM);
  double E = 0, mu = 0;
  qm_t_EDU(&E, G.data(), Y.data(), &mu, F.data(), D.data(), A.data(), Z.data(), kN, N, c1, c2);
  // Dense evaluation of the definition.
  const Mat Dz = dmt::unpack(hadamard(Z, D), kN), Dd = dmt::unpack(D, kN), Zd = dmt::unpack(Z, kN);
  const Mat T = dmt::mul(Dz, Dz, kN, kN, kN);
  double trD = 0, Ef = 0, Ea = 0, Es = 0;
  const Mat Fd = dmt::unpack(F, kN), Ad = dmt::unpack(A, kN);
  for (int i = 0; i < kN; ++i) trD += Dz[i * kN + i];
  for (int p = 0; p < kN * kN; ++p) {
    Ef += Fd[p] * Dz[p];
    Ea += Ad[p] * (T[p] - Dz[p]);
    Es += (1 - Zd[p]) * Dd[p] * Dd[p];
  }
  EXPECT_NEAR(E, Ef - c1 * (trD - N) + Ea + 0.5 * c2 * Es, 1e-12);
  EXPECT_NEAR(mu, N - trD, 1e-14);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(Y[i * (i + 1) / 2 + j], T[i * kN + j] - Dz[i * kN + j], 1e-13);
  testing::internal::CaptureStdout();
  qm_t_EDU_test(F.data(), D.data(), A.data(), Z.data(), kN, N, c1, c2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::regex paren(R"(\(\s*(-?\d+\.\d+)\))");
  int rows = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (line.rfind("G(", 0) == 0 && std::regex_search(line, m, paren)) {
      EXPECT_LT(std::fabs(std::atof(m[1].str().c_str())), 1e-8) << line;
      ++rows;
    }
  }
  EXPECT_EQ(rows, kM);
  const std::vector<double> max2 = numbers_after(out, "max2 = ");
  ASSERT_EQ(max2.size(), size_t{kM});
  for (double x : max2) EXPECT_LT(x, 1e-8);
  const std::vector<double> diff = numbers_after(out, "diff: max = ");
  ASSERT_EQ(diff.size(), 1u);
  EXPECT_LT(diff[0], 1e-8);
}

TEST(QmMaskedIdempotency, IterativeDensityIsStationary) {
  std::mt19937 g(5);
  const Mat Z = mask(g), F = dmt::random_symmetric_packed(g, kN);
  Mat A = dmt::random_symmetric_packed(g, kN);
  for (auto& x : A) x *= 0.1;
  for (int i = 0; i < kN; ++i) A[i * (i + 1) / 2 + i] += 1.5;  // a positive-definite operator
  const double N = 2, s = 0.8;
  Mat D(kM);
  testing::internal::CaptureStdout();
  qm_t_EDU_D_1(D.data(), F.data(), A.data(), Z.data(), kN, 128, N, s, 0x1p-40);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("it=   0: gn="), std::string::npos);
  // Z o (F + {A, D'} - A) + s (D - D') = c I.
  const Mat Dz = dmt::unpack(hadamard(Z, D), kN), Ad = dmt::unpack(A, kN), Fd = dmt::unpack(F, kN);
  const Mat Dd = dmt::unpack(D, kN), Zd = dmt::unpack(Z, kN);
  const Mat AD = dmt::mul(Ad, Dz, kN, kN, kN), DA = dmt::mul(Dz, Ad, kN, kN, kN);
  double trace = 0, c = 0;
  for (int i = 0; i < kN; ++i) trace += Dd[i * kN + i];
  EXPECT_NEAR(trace, N, 1e-13);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) {
      const int p = i * kN + j;
      const double r = Zd[p] * (Fd[p] + AD[p] + DA[p] - Ad[p]) + s * (Dd[p] - Dz[p]);
      if (i == j) {
        if (i == 0) c = r;
        EXPECT_NEAR(r, c, 1e-10) << i;
      } else {
        EXPECT_NEAR(r, 0, 1e-10) << i << " " << j;
      }
    }
  // One function: the trace projection leaves nothing to solve.
  const double one = 1, f1 = -0.4, a1 = 0.7;
  double d1 = 5;
  testing::internal::CaptureStdout();
  qm_t_EDU_D_1(&d1, &f1, &a1, &one, 1, 16, 0.75, s, 1e-12);
  const std::string out1 = testing::internal::GetCapturedStdout();
  EXPECT_DOUBLE_EQ(d1, 0.75);
  EXPECT_EQ(numbers_after(out1, "it=").size(), 1u);
}

TEST(QmMaskedIdempotency, DensityDerivativeCheck) {
  std::mt19937 g(8);
  const Mat Z = mask(g), F = dmt::random_symmetric_packed(g, kN);
  Mat A = dmt::random_symmetric_packed(g, kN);
  for (auto& x : A) x *= 0.1;
  for (int i = 0; i < kN; ++i) A[i * (i + 1) / 2 + i] += 1.2;
  testing::internal::CaptureStdout();
  qm_t_EDU_D_1_test(F.data(), A.data(), Z.data(), kN, 2, 0.6);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> tr = numbers_after(out, "tr=");
  ASSERT_EQ(tr.size(), 2u);
  EXPECT_GT(std::fabs(tr[0]), 1e-3);
  EXPECT_NEAR(tr[0], tr[1], 1e-10 * std::fmax(1, std::fabs(tr[0])));
  const std::vector<double> mx = numbers_after(out, "max=");
  ASSERT_EQ(mx.size(), 1u);
  EXPECT_LT(mx[0], 1e-7);
}

TEST(QmMaskedIdempotency, OptimiserReachesIdempotency) {
  // F with a gap at No = 2; Z = 1 on the diagonal and near 1 elsewhere.
  std::mt19937 g(3);
  const Mat U = dmt::random_orthogonal(g, kN);
  const double ev[kN] = {-1.1, -0.7, 0.3, 0.6, 0.9};
  Mat Fd(kN * kN, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      for (int k = 0; k < kN; ++k) Fd[i * kN + j] += U[i + k * kN] * ev[k] * U[j + k * kN];
  const Mat F = dmt::pack(Fd, kN);
  Mat Z(kM, 1.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < i; ++j) Z[i * (i + 1) / 2 + j] = 0.9;
  Mat A(kM, 0.0);
  for (int i = 0; i < kN; ++i) A[i * (i + 1) / 2 + i] = 0.8;
  const double N = 2, s = 1;
  testing::internal::CaptureStdout();
  qm_t_EDU_opt1(A.data(), F.data(), Z.data(), kN, 16, 64, N, s, 0x1p-30, 0x1p-40);
  std::string out = testing::internal::GetCapturedStdout();
  Mat D(kM), Y(kM);
  testing::internal::CaptureStdout();
  qm_t_EDU_D_1(D.data(), F.data(), A.data(), Z.data(), kN, 128, N, s, 0x1p-36);
  qm_t_EDU_DD(Y.data(), D.data(), Z.data(), kN);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(std::sqrt(full_inner(Y, Y)), 1e-8);
  const std::vector<double> its = numbers_after(out, "IT=");
  EXPECT_GE(its.size(), 2u);
  EXPECT_LT(its.size(), 16u);  // converged before the pass limit
  // Started there again with the tolerance met: one line, A unchanged.
  const Mat A0 = A;
  testing::internal::CaptureStdout();
  qm_t_EDU_opt1(A.data(), F.data(), Z.data(), kN, 16, 64, N, s, 1e-3, 0x1p-36);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(numbers_after(out, "IT=").size(), 1u);
  EXPECT_EQ(A, A0);
}

}  // namespace
}  // namespace qv
