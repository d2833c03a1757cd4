// a1 idempotency residual against the diagonal blocks of D^2 - D formed
// densely from the whole density; its directional derivatives and Jacobian
// against central differences (angle steps by qm_t_carot); the solve against
// the exact projector of a block-diagonal F and the idempotent blocks of a
// coupled one; the solver's limits.
#include "models/qm/density_models/a1_residual.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a1_residual_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};  // blocks 4, 1, 1, 3, 1
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2;
constexpr int kNr = 6 + 3, kM = kNr + kN;
const std::vector<double> kTargets = {2.1, 0.4, 0.5, 1.3, 0.7};

struct Case {
  Mat c, a, F;
};

Case random_case(unsigned seed) {
  std::mt19937 g(seed);
  return {dmt::random_block_rotations(g, kOffsets), dmt::random_matrix(g, kN, 1, 0.4, 2.0),
          dmt::random_symmetric_packed(g, kN)};
}

// Residual from the dense D: diagonal blocks of D^2 - D, packed, halved diagonals.
Mat dense_residual(const Mat& Dp) {
  const Mat D = dmt::unpack(Dp, kN), D2 = dmt::mul(D, D, kN, kN, kN);
  Mat r;
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k)
      for (int l = kOffsets[b]; l <= k; ++l) r.push_back((k == l ? 0.5 : 1.0) * (D2[l * kN + k] - D[l * kN + k]));
  return r;
}

TEST(QmA1Residual, BlocksOfDSquaredMinusD) {
  arena();
  const Case s = random_case(2);
  Mat D(kP), r(kM);
  qm_t_Da1N(D.data(), s.F.data(), kTargets.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
  qm_t_ADDa1(r.data(), s.c.data(), s.a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, 1);
  EXPECT_LT(dmt::max_diff(r, dense_residual(D)), 1e-13);
  qm_t_Da1QN(D.data(), s.F.data(), s.c.data(), s.a.data(), kOffsets.data(), kL, 4.5, 1);
  qm_t_ADDa1Q(r.data(), s.c.data(), s.a.data(), s.F.data(), kOffsets.data(), kL, 4.5, 1);
  EXPECT_LT(dmt::max_diff(r, dense_residual(D)), 1e-13);
}

TEST(QmA1Residual, DerivativesAgainstCentralDifferences) {
  arena();
  const Case s = random_case(4);
  std::mt19937 g(5);
  const Mat th = dmt::random_matrix(g, kNr, 1), da = dmt::random_matrix(g, kN, 1);
  const double h = 1e-5;
  for (int form : {0, 1})  // per-block targets, one total
    for (int flag : {0, 1}) {
      auto residual = [&](double x) {
        Mat c = s.c, a = s.a, r(kM), t(kNr);
        for (int k = 0; k < kNr; ++k) t[k] = x * th[k];
        for (int k = 0; k < kN; ++k) a[k] += x * da[k];
        qm_t_carot(c.data(), t.data(), kOffsets.data(), kL);
        if (form == 0)
          qm_t_ADDa1(r.data(), c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
        else
          qm_t_ADDa1Q(r.data(), c.data(), a.data(), s.F.data(), kOffsets.data(), kL, 4.5, flag);
        return r;
      };
      const Mat rp = residual(h), rm = residual(-h);
      Mat dr(kM);
      if (form == 0)
        qm_t_ADXa1o(dr.data(), s.c.data(), s.a.data(), th.data(), da.data(), s.F.data(), kTargets.data(),
                    kOffsets.data(), kL, flag);
      else
        qm_t_ADXa1Qo(dr.data(), s.c.data(), s.a.data(), th.data(), da.data(), s.F.data(), 4.5, kOffsets.data(), kL,
                     flag);
      for (int k = 0; k < kM; ++k)
        EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << "form " << form << " flag " << flag << " entry " << k;
    }
}

TEST(QmA1Residual, JacobianColumnsAreTheFrameDirectionalDerivatives) {
  arena();
  const Case s = random_case(6);
  for (int form : {0, 1}) {  // per-block targets, one total
    Mat X(kM * kM), e(kM), col(kM);
    if (form == 0)
      qm_t_ADXa1n(X.data(), s.c.data(), s.a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL);
    else
      qm_t_ADXa1Qn(X.data(), s.c.data(), s.a.data(), s.F.data(), kOffsets.data(), kL, 4.5);
    double worst = 0;
    for (int j = 0; j < kM; ++j) {
      std::fill(e.begin(), e.end(), 0.0);
      e[j] = 1;
      if (form == 0)
        qm_t_ADXa1o(col.data(), s.c.data(), s.a.data(), e.data(), e.data() + kNr, s.F.data(), kTargets.data(),
                    kOffsets.data(), kL, 0);
      else
        qm_t_ADXa1Qo(col.data(), s.c.data(), s.a.data(), e.data(), e.data() + kNr, s.F.data(), 4.5, kOffsets.data(), kL,
                     0);
      for (int k = 0; k < kM; ++k) worst = std::fmax(worst, std::fabs(col[k] - X[j * kM + k]));
    }
    EXPECT_LT(worst, 1e-13) << "form " << form;
  }
}

// Block-diagonal F with blocks U diag(f) U^T: the solved a1 density is the
// exact projector onto the lowest t_b levels of each block.
TEST(QmA1Solver, BlockDiagonalFockGivesTheExactProjector) {
  arena();
  const std::vector<int32_t> off = {0, 4, 5, 6, 7};  // NH3: N 4 functions, H 1
  const int N = 7, L = 4;
  std::mt19937 g(8);
  const Mat U = dmt::random_orthogonal(g, 4);
  const double f[4] = {-1.30, -0.80, -0.55, 0.40};
  Mat Ff(N * N, 0.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double x = 0;
      for (int k = 0; k < 4; ++k) x += U[k * 4 + i] * f[k] * U[k * 4 + j];
      Ff[j * N + i] = x;
    }
  Ff[4 * N + 4] = -0.60, Ff[5 * N + 5] = -0.30, Ff[6 * N + 6] = 0.50;
  const Mat F = dmt::pack(Ff, N);
  const std::vector<double> q = {3, 1, 0, 0};
  Mat P(N * N, 0.0);  // projector onto the three lowest levels of the N block and the first hydrogen
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 3; ++k) P[j * N + i] += U[k * 4 + i] * U[k * 4 + j];
  P[4 * N + 4] = 1;
  // One process; on every process with all columns at once, column by
  // column in the atom basis, and with one total (the same lowest four).
  for (int form = 0; form < 4; ++form) {
    Mat c(16 + 3, 0.0), a(N, 1.0);
    for (int i = 0; i < 4; ++i) c[i * 5] = 1;
    c[16] = c[17] = c[18] = 1;
    const double thr = std::ldexp(1.0, -24);
    const double* targets = form == 3 ? nullptr : q.data();
    const int st = form == 0
                       ? qm_t_DDa1_opt2_1p(c.data(), a.data(), F.data(), targets, off.data(), L, 0, 0, thr, 1024, -1)
                       : qm_t_DDa1_opt2(c.data(), a.data(), F.data(), targets, off.data(), L, 4.0, 0, thr,
                                        form == 1 ? -1 : 1, 1024, -1);
    ASSERT_EQ(st, 0) << "form " << form;
    Mat D(N * (N + 1) / 2);
    if (targets)
      qm_t_Da1N(D.data(), F.data(), q.data(), c.data(), a.data(), off.data(), L);
    else
      qm_t_Da1QN(D.data(), F.data(), c.data(), a.data(), off.data(), L, 4.0, 1);
    EXPECT_LT(dmt::max_diff(D, dmt::pack(P, N)), 1e-6) << "form " << form;
    double E = 0;
    const Mat Df = dmt::unpack(D, N);
    for (int p = 0; p < N * N; ++p) E += Ff[p] * Df[p];
    EXPECT_NEAR(E, -3.25, 1e-6) << "form " << form;  // -1.30 - 0.80 - 0.55 - 0.60
  }
}

// A coupled F: the one-total solve first, then the per-block solve with the
// block traces it gave as targets (which a solution then surely meets).
TEST(QmA1Solver, CoupledFockGivesIdempotentBlocks) {
  arena();
  std::mt19937 g(12);
  Mat F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : F) x *= 0.2;
  for (int b = 0; b < kL; ++b)  // well separated levels inside the blocks
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) F[k * (k + 1) / 2 + k] += (k - kOffsets[b]) < 2 ? -1.0 : 1.0;
  std::vector<double> q(kL);
  for (int form : {1, 0}) {
    Mat c(16 + 1 + 1 + 9 + 1, 0.0), a(kN, 1.0);
    for (int b = 0, r = 0; b < kL; ++b) {
      const int n = kOffsets[b + 1] - kOffsets[b];
      for (int i = 0; i < n; ++i) c[r + i * (n + 1)] = 1;
      r += n * n;
    }
    const double thr = std::ldexp(1.0, -24);
    const int st = qm_t_DDa1_opt2_1p(c.data(), a.data(), F.data(), form ? nullptr : q.data(), kOffsets.data(), kL, 7.0,
                                     0, thr, 1024, -1);
    ASSERT_EQ(st, 0) << "form " << form;
    Mat D(kP);
    if (form)
      qm_t_Da1QN(D.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, 7.0, 1);
    else
      qm_t_Da1N(D.data(), F.data(), q.data(), c.data(), a.data(), kOffsets.data(), kL);
    double worst = 0, total = 0;
    for (double x : dense_residual(D)) worst = std::fmax(worst, std::fabs(x));
    EXPECT_LT(worst, 4 * thr) << "form " << form;
    for (int b = 0; b < kL; ++b) {
      double tr = 0;
      for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) tr += D[k * (k + 1) / 2 + k];
      if (form) q[b] = tr;
      EXPECT_NEAR(tr, q[b], 1e-12);
      total += tr;
    }
    EXPECT_NEAR(total, 7.0, 1e-12);
  }
}

TEST(QmA1Solver, DerivativeCheckPrintsSmallDifferences) {
  arena();
  const Case s = random_case(15);
  for (int flag : {0, 1}) {
    testing::internal::CaptureStdout();
    qm_t_DDa1_test(s.c.data(), s.a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, flag);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.rfind("max = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::stod(out.substr(at + 6)), 1e-7) << "flag " << flag;
    EXPECT_EQ(out.find("d( 1):"), 0u);
    EXPECT_NE(out.find(" 38:"), std::string::npos);  // 28 elements of c and 10 values
  }
}

TEST(QmA1Solver, LimitsGiveNoResult) {
  arena();
  const Case s = random_case(14);
  Mat c = s.c, a = s.a;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_DDa1_opt2_1p(c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, 0, 0, 1e-8, 0, 0),
            1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(c, s.c);
  EXPECT_EQ(a, s.a);
  // Two steps cannot reach the threshold: 1 after exactly two steps.
  EXPECT_EQ(qm_t_DDa1_opt2_1p(c.data(), a.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, 0, 0, 1e-14, 2, -1),
            1);
  // A non-finite residual (levels summing to zero) ends the solve at once.
  Mat az(kN, 0.0), cz = s.c;
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      qm_t_DDa1_opt2_1p(cz.data(), az.data(), s.F.data(), kTargets.data(), kOffsets.data(), kL, 0, 0, 1e-8, 1024, 0),
      1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("It=   1"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv::a1_residual_test
