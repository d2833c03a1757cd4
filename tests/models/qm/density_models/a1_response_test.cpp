// Residual derivatives by F and by the targets against central differences
// of the residual and against each other through the multipliers; the
// first-order response of tr(W D) against central differences of the
// energy of re-solved densities (tight threshold, solved again from the
// solution so that the same branch is followed; the target differences
// extrapolated).
#include "models/qm/density_models/a1_response.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

// The static flag lets each test call this first while memm runs just once per process, whatever
// subset of the tests is run.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};
// Lengths worked out by hand from kOffsets, so they must change with it. For blocks of 4, 1, 1, 3
// and 1 functions kNc = 16 + 1 + 1 + 9 + 1 = 28, and kM = 19 counts the 6 + 3 pairs of different
// functions inside blocks plus one entry per function.
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2, kNc = 28, kM = 9 + kN;

// Sum over the full symmetric matrices, tr(A B), from packed lower triangles: an off-diagonal
// element is stored once but stands for two, hence its weight of 2. A gradient by F must be
// contracted with this and not with dot, which is for plain vectors.
double full_dot(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

double dot(const Mat& a, const Mat& b) {
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

TEST(QmA1Response, ResidualDerivativesByFockAndTargets) {
  arena();
  std::mt19937 g(51);
  // Parameters are drawn at random, not solved for: the derivative identities have to hold at any
  // c and a.
  const Mat c = dmt::random_block_rotations(g, kOffsets), a = dmt::random_matrix(g, kN, 1, 0.4, 2.0);
  const Mat F = dmt::random_symmetric_packed(g, kN), G = dmt::random_symmetric_packed(g, kN);
  const Mat lambda = dmt::random_matrix(g, kM, 1);
  const Mat q = {2.1, 0.4, 0.5, 1.3, 0.7};
  const double h = 1e-5;
  for (int flag : {0, 1}) {
    Mat dr(kM), rp(kM), rm(kM), Fp = F, Fm = F;
    for (int k = 0; k < kP; ++k) Fp[k] += h * G[k], Fm[k] -= h * G[k];
    qm_t_DZa1(dr.data(), c.data(), a.data(), F.data(), G.data(), q.data(), kOffsets.data(), kL, flag);
    qm_t_ADDa1(rp.data(), c.data(), a.data(), Fp.data(), q.data(), kOffsets.data(), kL, flag);
    qm_t_ADDa1(rm.data(), c.data(), a.data(), Fm.data(), q.data(), kOffsets.data(), kL, flag);
    for (int k = 0; k < kM; ++k) EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << "flag " << flag << " " << k;
    Mat gF(kP, 0.0);
    qm_t_PDDa1(gF.data(), F.data(), lambda.data(), c.data(), a.data(), q.data(), kOffsets.data(), kL, flag);
    // Both sides are the change of lambda . r along G, once through the gradient by F and once
    // through the residual's change. No step enters, so the tolerance is 1e-12 and not the 1e-8 of
    // the differences.
    EXPECT_NEAR(full_dot(gF, G), dot(lambda, dr), 1e-12) << "flag " << flag;
    Mat gq(kL, 0.0);
    qm_t_UDDa1(gq.data(), lambda.data(), c.data(), a.data(), F.data(), q.data(), kOffsets.data(), kL, flag);
    for (int i = 0; i < kL; ++i) {
      Mat u(kL, 0.0), qp = q, qm = q;
      // A unit u picks out a single target, so dr becomes column i of dr/dq and lambda . dr must
      // equal gq[i].
      u[i] = 1, qp[i] += h, qm[i] -= h;
      qm_t_DQa1(dr.data(), c.data(), a.data(), F.data(), q.data(), u.data(), kOffsets.data(), kL, flag);
      qm_t_ADDa1(rp.data(), c.data(), a.data(), F.data(), qp.data(), kOffsets.data(), kL, flag);
      qm_t_ADDa1(rm.data(), c.data(), a.data(), F.data(), qm.data(), kOffsets.data(), kL, flag);
      for (int k = 0; k < kM; ++k) EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << "block " << i;
      EXPECT_NEAR(gq[i], dot(lambda, dr), 1e-12) << "flag " << flag << " block " << i;
    }
  }
}

TEST(QmA1Response, OneTotalFormsAndSecondTargetDerivatives) {
  arena();
  std::mt19937 g(53);
  const Mat c = dmt::random_block_rotations(g, kOffsets), a = dmt::random_matrix(g, kN, 1, 0.4, 2.0);
  const Mat F = dmt::random_symmetric_packed(g, kN), G = dmt::random_symmetric_packed(g, kN);
  const Mat lambda = dmt::random_matrix(g, kM, 1);
  const Mat q = {2.1, 0.4, 0.5, 1.3, 0.7};
  const double h = 1e-5, total = 4.5;
  for (int flag : {0, 1}) {
    Mat dr(kM), rp(kM), rm(kM), Fp = F, Fm = F;
    for (int k = 0; k < kP; ++k) Fp[k] += h * G[k], Fm[k] -= h * G[k];
    // The one-total forms take the scalar total where the others take the vector q; the checks are
    // the same as for given targets.
    qm_t_DZa1Q(dr.data(), c.data(), a.data(), F.data(), G.data(), kOffsets.data(), kL, total, flag);
    qm_t_ADDa1Q(rp.data(), c.data(), a.data(), Fp.data(), kOffsets.data(), kL, total, flag);
    qm_t_ADDa1Q(rm.data(), c.data(), a.data(), Fm.data(), kOffsets.data(), kL, total, flag);
    for (int k = 0; k < kM; ++k) EXPECT_NEAR(dr[k], (rp[k] - rm[k]) / (2 * h), 1e-8) << "flag " << flag << " " << k;
    Mat gF(kP, 0.0);
    qm_t_PDDa1Q(gF.data(), F.data(), lambda.data(), c.data(), a.data(), kOffsets.data(), kL, total, flag);
    EXPECT_NEAR(full_dot(gF, G), dot(lambda, dr), 1e-12) << "flag " << flag;
    // d2S/dq_i2 against the difference of dS/dq_i (exactly linear in q_i).
    Mat v(kL, 0.0), ones(kL, 1.0), H(kL * (kL + 1) / 2, 0.0);
    qm_t_VQa1(v.data(), lambda.data(), c.data(), a.data(), ones.data(), kOffsets.data(), kL, flag);
    qm_t_VQQa1(H.data(), lambda.data(), c.data(), a.data(), kOffsets.data(), kL, flag);
    for (int i = 0; i < kL; ++i) {
      Mat qp = q, qm = q, gp(kL, 0.0), gm(kL, 0.0);
      // With a derivative linear in q_i a step of 1 has no truncation error and little round-off.
      // It may push a target below zero (0.4 - 1 = -0.6), which does no harm because nothing is
      // solved here.
      qp[i] += 1, qm[i] -= 1;
      qm_t_UDDa1(gp.data(), lambda.data(), c.data(), a.data(), F.data(), qp.data(), kOffsets.data(), kL, flag);
      qm_t_UDDa1(gm.data(), lambda.data(), c.data(), a.data(), F.data(), qm.data(), kOffsets.data(), kL, flag);
      EXPECT_NEAR(v[i], (gp[i] - gm[i]) / 2, 1e-12) << "block " << i;
      // i * (i + 3) / 2 is the packed place of the diagonal element (i, i): 0, 2, 5, 9, 14.
      EXPECT_EQ(H[i * (i + 3) / 2], v[i]);
    }
    // Packed element 1 is (1, 0), the mixed derivative by two different targets.
    EXPECT_EQ(H[1], 0.0);
  }
  Mat T(kM * kL), dr(kM);
  // T holds one column of kM entries per target, so target 2 occupies entries 38 to 56. The
  // columns must equal the directional form at flag 0 exactly, not just within a tolerance.
  qm_t_DQa1n(T.data(), c.data(), a.data(), F.data(), q.data(), kOffsets.data(), kL);
  for (int i = 0; i < kL; ++i) {
    Mat u(kL, 0.0);
    u[i] = 1;
    qm_t_DQa1(dr.data(), c.data(), a.data(), F.data(), q.data(), u.data(), kOffsets.data(), kL, 0);
    EXPECT_EQ(Mat(T.begin() + i * kM, T.begin() + (i + 1) * kM), dr) << "block " << i;
  }
}

struct Solved {
  Mat c, a;
};

// Solves at given block targets, from a copy of *from or, when from is null, from unit blocks and
// a = 1. The blocks of c lie one after another as n x n squares: the block of 3 starts at r = 18
// and gets its ones at 18, 22 and 26.
Solved solve(const Mat& F, const Mat& q, const Solved* from, double thr) {
  Solved s{Mat(kNc, 0.0), Mat(kN, 1.0)};
  if (from) {
    s = *from;
  } else {
    for (int b = 0, r = 0; b < kL; ++b) {
      const int n = kOffsets[b + 1] - kOffsets[b];
      for (int i = 0; i < n; ++i) s.c[r + i * (n + 1)] = 1;
      r += n * n;
    }
  }
  // Status 0 means that the threshold was met within the 1024 steps. With targets in q the total
  // is passed as 0; the one-total call below passes a null q and a total of 7.
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.c.data(), s.a.data(), F.data(), q.data(), kOffsets.data(), kL, 0, 0, thr, 1024, -1), 0);
  return s;
}

TEST(QmA1Response, TotalDerivativesAlongTheSolution) {
  arena();
  std::mt19937 g(12);
  Mat F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : F) x *= 0.2;
  // Gives each block at most two low levels, split from the rest by about 2 against couplings
  // scaled by 0.2. The low ones number 2 + 1 + 1 + 2 + 1 = 7, the total solved for below.
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) F[k * (k + 1) / 2 + k] += (k - kOffsets[b]) < 2 ? -1.0 : 1.0;
  const Mat W = dmt::random_symmetric_packed(g, kN), G = dmt::random_symmetric_packed(g, kN);
  // Targets a solution surely meets: the block traces of the one-total solve.
  Mat c(kNc, 0.0), a(kN, 1.0), D(kP), q(kL, 0.0);
  for (int b = 0, r = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int i = 0; i < n; ++i) c[r + i * (n + 1)] = 1;
    r += n * n;
  }
  // ASSERT rather than EXPECT, since the targets q and all that follows are derived from this
  // solution.
  ASSERT_EQ(qm_t_DDa1_opt2_1p(c.data(), a.data(), F.data(), nullptr, kOffsets.data(), kL, 7.0, 0, 0x1p-40, 1024, -1),
            0);
  qm_t_Da1QN(D.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, 7.0, 1);
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) q[b] += D[k * (k + 1) / 2 + k];
  const Solved s0 = solve(F, q, nullptr, 0x1p-40);
  Mat gF(kP), gq(kL);
  // Unlike the partial derivatives in the tests above, these include the way c and a follow a
  // change of F or q.
  qm_t_PuDDa1_1p(gF.data(), gq.data(), s0.c.data(), s0.a.data(), W.data(), F.data(), q.data(), kOffsets.data(), kL);
  // Solves anew for each shifted input, so the differences contain the response of c and a. An
  // error left by the solver is divided by 2h = 2e-4, that is, grows 5000 times, which is why the
  // threshold has to stay tight.
  auto energy = [&](const Mat& Fx, const Mat& qx) {
    const Solved s = solve(Fx, qx, &s0, 0x1p-40);
    Mat Dx(kP);
    qm_t_Da1N(Dx.data(), Fx.data(), qx.data(), s.c.data(), s.a.data(), kOffsets.data(), kL);
    return full_dot(W, Dx);
  };
  const double h = 1e-4;
  Mat Fp = F, Fm = F;
  for (int k = 0; k < kP; ++k) Fp[k] += h * G[k], Fm[k] -= h * G[k];
  const double numF = (energy(Fp, q) - energy(Fm, q)) / (2 * h);
  EXPECT_NEAR(full_dot(gF, G), numF, 1e-6 * std::fmax(1, std::fabs(numF)));
  // The energy curves strongly with the targets: Richardson's extrapolation
  // of the central differences at steps 1e-4 and 5e-5.
  for (int i = 0; i < kL; ++i) {
    // Shifts one target alone, so the sum of the targets changes too; the per-block form allows
    // that.
    auto central = [&](double ht) {
      Mat qp = q, qm = q;
      qp[i] += ht, qm[i] -= ht;
      return (energy(F, qp) - energy(F, qm)) / (2 * ht);
    };
    // The leading error goes as the step squared: if it is 4e-6 at 1e-4 it is 1e-6 at 5e-5, and (4
    // * 1e-6 - 4e-6) / 3 = 0.
    const double num = (4 * central(5e-5) - central(1e-4)) / 3;
    EXPECT_NEAR(gq[i], num, 1e-6 * std::fmax(1, std::fabs(num))) << "block " << i;
  }
}

}  // namespace
}  // namespace qv
