// The a and a0 solves on one process: from unit starts they reach a
// vanishing residual (checked by the residual kernels themselves) with
// status 0, for the a0 model in the total form with pair weights, in the
// per-atom form (targets taken from the total form's solution, which
// therefore solves it too) and with a lower bound on the values; the print
// levels, the zero limit, and the transpose check's "max=".
#include "models/qm/density_models/block_solvers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/a0_residual.hpp"
#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/a_residual.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::block_solvers_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};  // blocks 3, 1, 2
constexpr int kL = 3, kN = 6, kM = 6 + 1 + 3;
constexpr double kTotal = 3.0;

// Levels -1 and +1 with couplings of 0.2 (times scale) at most.
Mat gapped_F(double scale = 1) {
  std::mt19937 g(13);
  Mat F = dmt::random_symmetric_packed(g, kN);
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l) F[k * (k + 1) / 2 + l] = k == l ? (k % 2 == 0 ? -1.0 : 1.0) : 0.2 * scale * F[k * (k + 1) / 2 + l];
  return F;
}

double largest(const Mat& r) {
  double x = 0;
  for (double v : r) x = std::fmax(x, std::fabs(v));
  return x;
}

// Blocks with levels (-1.2, -0.5, 0.7), (0.4), (-0.9, 0.6) turned by the
// blocks' rotations R, no coupling between the blocks: the solution is the
// projector onto the three lowest levels.
const double kLevel[kN] = {-1.2, -0.5, 0.7, 0.4, -0.9, 0.6};

Mat block_diagonal(const Mat& R) {
  Mat F(kN * (kN + 1) / 2, 0.0);
  for (int b = 0, o = 0; b < kL; ++b) {
    const int f = kOffsets[b], n = kOffsets[b + 1] - f;
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) {
        double x = 0;
        for (int p = 0; p < n; ++p) x += R[o + p * n + k] * kLevel[f + p] * R[o + p * n + l];
        F[(f + k) * (f + k + 1) / 2 + f + l] = x;
      }
    o += n * n;
  }
  return F;
}

TEST(QmBlockSolvers, AModelReachesTheProjectorOfBlockDiagonalF) {
  arena();
  std::mt19937 g(19);
  const Mat R = dmt::random_block_rotations(g, kOffsets), F = block_diagonal(R);
  Mat d;
  for (int b = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) d.push_back(k == l ? 1.0 : 0.0);
  }
  testing::internal::CaptureStdout();
  const int st = qm_t_DDa_opt2(d.data(), F.data(), kOffsets.data(), kL, 1024, 0, kTotal, 0x1p-36);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0);
  // The last line under a negative counter.
  EXPECT_NE(out.substr(out.rfind(" It=") + 4, 4).find('-'), std::string::npos);
  Mat r(kM), D(kN * (kN + 1) / 2);
  qm_t_ADDaQ(r.data(), d.data(), F.data(), kOffsets.data(), kL, kTotal);
  EXPECT_LT(largest(r), 0x1p-36);
  qm_t_DaQN(D.data(), F.data(), d.data(), nullptr, kOffsets.data(), kL, kTotal, 1);
  for (int b = 0, o = 0; b < kL; ++b) {
    const int f = kOffsets[b], n = kOffsets[b + 1] - f;
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) {
        double x = 0;
        for (int p = 0; p < n; ++p) x += kLevel[f + p] < 0 ? R[o + p * n + k] * R[o + p * n + l] : 0.0;
        EXPECT_NEAR(D[(f + k) * (f + k + 1) / 2 + f + l], x, 1e-9) << b << " " << k << " " << l;
      }
    o += n * n;
  }
}

TEST(QmBlockSolvers, A0ModelTotalAndPerAtomForms) {
  arena();
  const Mat F = gapped_F();
  std::mt19937 g(17);
  const Mat z = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.5, 1.0);
  Mat zc;
  for (double v : z) zc.push_back(1 - v * v);
  Mat a(kN, 1.0), r(kN);
  testing::internal::CaptureStdout();
  int st = 0;
  for (int mode : {0, 1, 3})
    st = qm_t_DDa0_opt2(a.data(), F.data(), z.data(), zc.data(), nullptr, kOffsets.data(), kTotal, 0, 0x1p-36, kL,
                        mode, 1024, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0);
  qm_t_ADDa0Q(r.data(), a.data(), F.data(), z.data(), zc.data(), kTotal, kOffsets.data(), kL);
  EXPECT_LT(largest(r), 0x1p-36);
  // Its atom traces as targets: the per-atom form from a unit start.
  Mat D(kN * (kN + 1) / 2), q(kL, 0.0);
  qm_t_Da0QN(D.data(), F.data(), a.data(), z.data(), zc.data(), kOffsets.data(), kL, kTotal, 1);
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) q[b] += D[k * (k + 1) / 2 + k];
  for (double t : {0.0, 0.05}) {
    Mat a1(kN, 1.0);
    testing::internal::CaptureStdout();
    st = qm_t_DDa0_opt2(a1.data(), F.data(), nullptr, nullptr, q.data(), kOffsets.data(), 0, t, 0x1p-36, kL, 3, 1024,
                        0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, 0) << t;
    qm_t_ADDa0(r.data(), a1.data(), F.data(), q.data(), kOffsets.data(), kL);
    EXPECT_LT(largest(r), 0x1p-36) << t;
    for (double v : a1) EXPECT_GE(v, t);
  }
}

TEST(QmBlockSolvers, PrintLevelsLimitsAndTransposeCheck) {
  arena();
  const Mat F = gapped_F();
  const Mat q = {1.2, 0.5, 1.1};
  Mat a(kN, 1.0);
  testing::internal::CaptureStdout();
  qm_t_DDa0_opt2(a.data(), F.data(), nullptr, nullptr, q.data(), kOffsets.data(), 0, 0, 0x1p-20, kL, 0, 3, -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  qm_t_DDa0_1_opt2(nullptr, a.data(), F.data(), nullptr, nullptr, q.data(), kOffsets.data(), 0, 0, 0x1p-20, kL, 0, 3,
                   -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "N=6 L=1\n");
  Mat d(kM, 0.5);
  const Mat d0 = d;
  EXPECT_EQ(qm_t_DDa_opt2(d.data(), F.data(), kOffsets.data(), kL, 0, 0, kTotal, 0x1p-20), 1);
  EXPECT_EQ(d, d0);
  testing::internal::CaptureStdout();
  qm_t_ADXa0_test(a.data(), F.data(), nullptr, nullptr, q.data(), kOffsets.data(), 0, kL);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at = out.find("max=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::atof(out.c_str() + at + 4), 1e-12);
}

}  // namespace
}  // namespace qv::block_solvers_test
