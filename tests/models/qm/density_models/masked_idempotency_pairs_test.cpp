// The pair-coordinate route of the masked idempotency functional: the pair
// operator equals L applied to every pair-unit matrix (the check's own
// comparison) and the operator derivative equals L's change along each pair
// of A; D(A) of this route equals the conjugate-gradient one when the
// operator is positive definite; the Jacobians of D and of Y equal central
// differences; the Gauss-Newton steps make the masked density idempotent,
// and a tolerance met at entry takes one step and prints a second line with
// the counter -1.
#include "models/qm/density_models/masked_idempotency_pairs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "models/qm/density_models/masked_idempotency.hpp"
#include "runtime/arena.hpp"

namespace qv::masked_idempotency_pairs_test {
namespace {

using dmt::Mat;

constexpr int kN = 4, kM = kN * (kN + 1) / 2;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

struct Problem {
  Mat F, A, Z;
};

// Unit-diagonal mask with weights in (0.5, 1], a dominant positive A.
Problem problem(unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.5, 1.0);
  Problem p{dmt::random_symmetric_packed(g, kN), dmt::random_symmetric_packed(g, kN), Mat(kM)};
  for (auto& x : p.A) x *= 0.1;
  for (int i = 0; i < kN; ++i) p.A[i * (i + 1) / 2 + i] += 1.3;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) p.Z[i * (i + 1) / 2 + j] = i == j ? 1.0 : u(g);
  return p;
}

std::vector<double> numbers_after(const std::string& out, const std::string& prefix) {
  std::vector<double> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) v.push_back(std::atof(line.c_str() + prefix.size()));
  return v;
}

TEST(QmMaskedIdempotencyPairs, OperatorAndItsDerivative) {
  const Problem p = problem(21);
  for (double s : {0.0, 0.7}) {
    testing::internal::CaptureStdout();
    qm_t_EDU_test2(p.A.data(), p.Z.data(), kN, s);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> asymm = numbers_after(out, "asymm = "), mx = numbers_after(out, "max = ");
    ASSERT_EQ(asymm.size(), 1u);
    ASSERT_EQ(mx.size(), 1u);
    EXPECT_LT(asymm[0], 1e-14) << s;
    EXPECT_LT(mx[0], 1e-14) << s;
  }
  // Column q of the derivative: Z o {S_q E_q, Z o X}, X the matrix of the
  // pair coordinates x (off-diagonal elements halved).
  std::mt19937 g(4);
  const Mat x = dmt::random_symmetric_packed(g, kN);
  Mat X = x, J(kM * kM), col(kM), e(kM, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < i; ++j) X[i * (i + 1) / 2 + j] *= 0.5;
  qm_t_ED1U1(J.data(), x.data(), p.Z.data(), kN);
  double worst = 0;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      const int q = i * (i + 1) / 2 + j;
      e.assign(kM, 0.0);
      e[q] = i == j ? 1 : 0.5;
      qm_t_ED1U(col.data(), X.data(), e.data(), p.Z.data(), kN, 0);
      for (int r = 0; r < kM; ++r) worst = std::fmax(worst, std::fabs(J[r + q * kM] - col[r]));
    }
  EXPECT_LT(worst, 1e-14);
}

TEST(QmMaskedIdempotencyPairs, DensityAgreesWithIterativeRoute) {
  arena();
  const Problem p = problem(9);
  const double N = 2, s = 0.6;
  Mat D2(kM), D1(kM);
  double mu = 0;
  qm_t_EDU_D_2(D2.data(), &mu, p.F.data(), p.A.data(), p.Z.data(), kN, 0, N, s);
  testing::internal::CaptureStdout();
  qm_t_EDU_D_1(D1.data(), p.F.data(), p.A.data(), p.Z.data(), kN, 128, N, s, 0x1p-44);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(dmt::max_diff(D1, D2), 1e-11);
  // The stationarity condition's multiplier: the gradient of E with c1 = mu
  // vanishes at D.
  Mat G(kM), Y(kM);
  double E = 0, m2 = 0;
  qm_t_EDU(&E, G.data(), Y.data(), &m2, p.F.data(), D2.data(), p.A.data(), p.Z.data(), kN, N, mu, s);
  for (double v : G) EXPECT_NEAR(v, 0, 1e-11);
  Mat Y2(kM);
  qm_t_EDU_D_2(Y2.data(), &mu, p.F.data(), p.A.data(), p.Z.data(), kN, 1, N, s);
  EXPECT_LT(dmt::max_diff(Y, Y2), 1e-12);
}

TEST(QmMaskedIdempotencyPairs, JacobiansMatchDifferences) {
  arena();
  const Problem p = problem(13);
  for (int flag : {0, 1}) {
    testing::internal::CaptureStdout();
    qm_t_EDU_D_2_test(p.F.data(), p.A.data(), p.Z.data(), kN, flag, 2, 0.6);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<double> mx = numbers_after(out, "max = ");
    ASSERT_EQ(mx.size(), size_t{kM});
    for (double v : mx) EXPECT_LT(v, 1e-6) << flag;
    EXPECT_EQ(out.rfind(flag ? "Y:" : "D:", 0), 0u);
  }
}

TEST(QmMaskedIdempotencyPairs, OptimiserReachesIdempotency) {
  // F with a gap at No = 2, Z near 1, A from a scalar start.
  arena();
  std::mt19937 g(3);
  const Mat U = dmt::random_orthogonal(g, kN);
  const double ev[kN] = {-1.1, -0.7, 0.4, 0.8};
  Mat Fd(kN * kN, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j)
      for (int k = 0; k < kN; ++k) Fd[i * kN + j] += U[i + k * kN] * ev[k] * U[j + k * kN];
  const Mat F = dmt::pack(Fd, kN);
  Mat Z(kM, 1.0), A(kM, 0.0);
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j < i; ++j) Z[i * (i + 1) / 2 + j] = 0.9;
    A[i * (i + 1) / 2 + i] = 0.8;
  }
  const double N = 2, s = 1, tol = 1e-10;
  testing::internal::CaptureStdout();
  qm_t_EDU_opt2(A.data(), F.data(), Z.data(), kN, 32, N, s, tol);
  std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> its = numbers_after(out, "IT=");
  ASSERT_GE(its.size(), 2u);
  EXPECT_LT(its.back(), 0) << out.substr(0, 3000);
  Mat Y(kM);
  double mu = 0;
  qm_t_EDU_D_2(Y.data(), &mu, F.data(), A.data(), Z.data(), kN, 1, N, s);
  for (double v : Y) EXPECT_NEAR(v, 0, 1e-9);
  testing::internal::CaptureStdout();
  qm_t_EDU_opt2(A.data(), F.data(), Z.data(), kN, 32, N, s, 1e-3);
  out = testing::internal::GetCapturedStdout();
  its = numbers_after(out, "IT=");
  ASSERT_EQ(its.size(), 2u);
  EXPECT_EQ(its[0], 0);
  EXPECT_EQ(its[1], -1);
}

}  // namespace
}  // namespace qv::masked_idempotency_pairs_test
