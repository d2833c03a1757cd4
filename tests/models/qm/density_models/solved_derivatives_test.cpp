// Derivatives of the solved densities by F: the a1 gradient equals the
// production response's (an independent assembly of the same multipliers),
// the a1 gradient and change are adjoint (<G, H> = <W, dD(H)>) with one
// total and with per-block targets, the checks' differences with
// re-solved parameters are small, and the a model's gradient equals a
// central difference along a block-diagonal direction (its solve needs no
// coupling between the blocks to reach a vanishing residual). The weighted
// response iteration's line steps lower |G|^2 from pass to pass, and it
// says when an inner solve stops short.
#include "models/qm/density_models/solved_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "models/qm/density_models/weighted_response.hpp"
#include "runtime/arena.hpp"

namespace qv::solved_derivatives_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2, kNc = 28;
constexpr double kTotal = 7.0;

double full_dot(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

Mat unit_blocks() {
  Mat c(kNc, 0.0);
  for (int b = 0, r = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int i = 0; i < n; ++i) c[r + i * (n + 1)] = 1;
    r += n * n;
  }
  return c;
}

struct Model {
  Mat F, W, H, q, c, a, cq, aq;  // the one-total solution (c, a) and the per-block one (cq, aq)
};

// Two low levels per block of more than one function, couplings of 0.2 at
// most; the targets are the block traces of the one-total solve.
Model model() {
  std::mt19937 g(12);
  Model s;
  s.F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : s.F) x *= 0.2;
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.F[k * (k + 1) / 2 + k] += (k - kOffsets[b]) < 2 ? -1.0 : 1.0;
  s.W = dmt::random_symmetric_packed(g, kN);
  s.H = dmt::random_symmetric_packed(g, kN);
  s.c = unit_blocks(), s.a = Mat(kN, 1.0);
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.c.data(), s.a.data(), s.F.data(), nullptr, kOffsets.data(), kL, kTotal, 0, 0x1p-40,
                              1024, -1),
            0);
  Mat D(kP);
  qm_t_Da1QN(D.data(), s.F.data(), s.c.data(), s.a.data(), kOffsets.data(), kL, kTotal, 1);
  s.q.assign(kL, 0.0);
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.q[b] += D[k * (k + 1) / 2 + k];
  s.cq = unit_blocks(), s.aq = Mat(kN, 1.0);
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.cq.data(), s.aq.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0, 0, 0x1p-40,
                              1024, -1),
            0);
  return s;
}

double printed_max(const std::string& out, const std::string& key) {
  const size_t at = out.rfind(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 1.0 : std::atof(out.c_str() + at + key.size());
}

TEST(QmSolvedDerivatives, A1GradientIsTheResponseGradient) {
  arena();
  const Model s = model();
  Mat G(kP), gF(kP), gq(kL);
  qm_t_GDDa1(G.data(), s.cq.data(), s.aq.data(), nullptr, s.W.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0,
             0);
  qm_t_PuDDa1_1p(gF.data(), gq.data(), s.cq.data(), s.aq.data(), s.W.data(), s.F.data(), s.q.data(), kOffsets.data(),
                 kL);
  for (int p = 0; p < kP; ++p) EXPECT_NEAR(G[p], gF[p], 1e-7) << p;  // the floors differ: 2^-36 against 2^-40
}

TEST(QmSolvedDerivatives, A1GradientAndChangeAreAdjoint) {
  arena();
  const Model s = model();
  for (int form = 0; form < 2; ++form) {
    const double* q = form == 0 ? nullptr : s.q.data();
    const Mat& c = form == 0 ? s.c : s.cq;
    const Mat& a = form == 0 ? s.a : s.aq;
    Mat G(kP), dD(2 * kP), H2(2 * kP);
    for (int p = 0; p < kP; ++p) H2[p] = s.H[p], H2[kP + p] = s.W[p];
    qm_t_GDDa1(G.data(), c.data(), a.data(), nullptr, s.W.data(), s.F.data(), q, kOffsets.data(), kL, kTotal, 0);
    qm_t_XDDa1(dD.data(), c.data(), a.data(), H2.data(), s.F.data(), q, kOffsets.data(), kL, kTotal, 2, 0);
    const Mat d0(dD.begin(), dD.begin() + kP), d1(dD.begin() + kP, dD.end());
    EXPECT_NEAR(full_dot(G, s.H), full_dot(s.W, d0), 1e-9) << form;
    EXPECT_NEAR(full_dot(G, s.W), full_dot(s.W, d1), 1e-9) << form;
    EXPECT_GT(std::fabs(full_dot(G, s.H)), 1e-2) << form;
  }
}

TEST(QmSolvedDerivatives, ChecksWithResolvedParameters) {
  arena();
  Model s = model();
  // The bound of a step of 2^-12: 1e-5 max(1, |value|), the differences'
  // own error at that step (it falls fourfold with half the step: below).
  Mat Dx(kP), G(kP);
  qm_t_XDDa1(Dx.data(), s.cq.data(), s.aq.data(), s.H.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0, 1, 0);
  qm_t_GDDa1(G.data(), s.c.data(), s.a.data(), nullptr, s.W.data(), s.F.data(), nullptr, kOffsets.data(), kL, kTotal,
             0);
  double bx = 1, bg = 1;
  for (int p = 0; p < kP; ++p) bx = std::fmax(bx, std::fabs(Dx[p])), bg = std::fmax(bg, std::fabs(G[p]));
  testing::internal::CaptureStdout();
  qm_t_XDDa1_test(s.cq.data(), s.aq.data(), s.H.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0, 0);
  qm_t_GDDa1_test(s.c.data(), s.a.data(), nullptr, s.W.data(), s.F.data(), nullptr, kOffsets.data(), kL, kTotal, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t split = out.find("D:\n");
  ASSERT_NE(split, std::string::npos);
  EXPECT_LT(printed_max(out.substr(0, split), "diff: max = "), 1e-5 * bx);
  EXPECT_LT(printed_max(out.substr(split), "diff: max = "), 1e-5 * bg);
}

// The error of a central difference of the solved energy against the
// gradient falls as the square of the step.
TEST(QmSolvedDerivatives, DifferencesApproachTheGradientAsTheStepSquared) {
  arena();
  const Model s = model();
  Mat G(kP);
  qm_t_GDDa1(G.data(), s.c.data(), s.a.data(), nullptr, s.W.data(), s.F.data(), nullptr, kOffsets.data(), kL, kTotal,
             0);
  auto error = [&](double h) {
    auto value = [&](double x) {
      Mat Fx = s.F, c = s.c, a = s.a, D(kP);
      Fx[12] += x;  // the off-diagonal element (4, 2)
      EXPECT_EQ(qm_t_DDa1_opt2_1p(c.data(), a.data(), Fx.data(), nullptr, kOffsets.data(), kL, kTotal, 0, 0x1p-40,
                                  1024, -1),
                0);
      qm_t_Da1QN(D.data(), Fx.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1);
      return full_dot(s.W, D);
    };
    return 2 * G[12] - (value(h) - value(-h)) / (2 * h);
  };
  const double e1 = error(0x1p-11), e2 = error(0x1p-12);
  EXPECT_NEAR(e1 / e2, 4.0, 0.2);
  EXPECT_LT(std::fabs(e2), 1e-6);
}

TEST(QmSolvedDerivatives, AModelGradientAlongABlockDiagonalDirection) {
  arena();
  // Block-diagonal F and direction: the solves reach r = 0 at every point.
  Model s = model();
  Mat F = s.F, H = s.H;
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l) {
      int bk = 0, bl = 0;
      while (kOffsets[bk + 1] <= k) ++bk;
      while (kOffsets[bl + 1] <= l) ++bl;
      if (bk != bl) F[k * (k + 1) / 2 + l] = H[k * (k + 1) / 2 + l] = 0;
    }
  Mat d;
  for (int b = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) d.push_back(k == l ? 1.0 : 0.0);
  }
  testing::internal::CaptureStdout();
  ASSERT_EQ(qm_t_DDa_opt2(d.data(), F.data(), kOffsets.data(), kL, 1024, -1, kTotal, 0x1p-40), 0);
  Mat G(kP), D(kP);
  qm_t_GDDa(G.data(), d.data(), nullptr, s.W.data(), F.data(), kOffsets.data(), kL, kTotal);
  auto value = [&](double h) {
    Mat Fx = F, dx = d;
    for (int p = 0; p < kP; ++p) Fx[p] += h * H[p];
    EXPECT_EQ(qm_t_DDa_opt2(dx.data(), Fx.data(), kOffsets.data(), kL, 1024, -1, kTotal, 0x1p-40), 0);
    qm_t_DaQN(D.data(), Fx.data(), dx.data(), nullptr, kOffsets.data(), kL, kTotal, 1);
    return full_dot(s.W, D);
  };
  const double h = 1e-4, num = (value(h) - value(-h)) / (2 * h);
  qm_t_GDaQ_test(d.data(), s.W.data(), F.data(), kOffsets.data(), kL, kTotal);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(full_dot(G, H), num, 1e-6 * std::fmax(1, std::fabs(num)));
  EXPECT_GT(std::fabs(num), 1e-2);
  EXPECT_NE(out.find("g,gn:"), std::string::npos);
}

TEST(QmSolvedDerivatives, WeightedResponseStepsLowerTheResidual) {
  arena();
  Model s = model();
  Mat D(kP, 0.0), A(kP, 0.0);
  testing::internal::CaptureStdout();
  qm_t_DDa1w_opt(D.data(), A.data(), s.F.data(), s.q.data(), s.cq.data(), s.aq.data(), 0, 0.5, 0x1p-36,
                 kOffsets.data(), kL, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(A, Mat(kP, 0.0));
  testing::internal::CaptureStdout();
  qm_t_DDa1w_opt(D.data(), A.data(), s.F.data(), s.q.data(), s.cq.data(), s.aq.data(), 0, 0.5, 0x1p-36,
                 kOffsets.data(), kL, 0, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> gg;
  for (size_t at = out.find("gg = "); at != std::string::npos; at = out.find("gg = ", at + 1))
    gg.push_back(std::atof(out.c_str() + at + 5));
  ASSERT_EQ(gg.size(), 3u);
  EXPECT_GT(gg[0], 1e-4);
  EXPECT_LT(gg[1], 0.5 * gg[0]);
  EXPECT_LT(gg[2], gg[1]);
  EXPECT_EQ(out.find("stopped short"), std::string::npos);
}

// An inner a1 solve that cannot converge (a NaN in A makes every residual
// non-finite) is said in one line per pass, and the passes go on.
TEST(QmSolvedDerivatives, WeightedResponseSaysWhenAnInnerSolveStopsShort) {
  arena();
  Model s = model();
  Mat D(kP, 0.0), A(kP, 0.0);
  A[4] = std::nan("");
  testing::internal::CaptureStdout();
  qm_t_DDa1w_opt(D.data(), A.data(), s.F.data(), s.q.data(), s.cq.data(), s.aq.data(), 0, 0.5, 0x1p-36,
                 kOffsets.data(), kL, 0, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" a1 solve of pass 0 stopped short of 1.455e-11; the pass goes on\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" a1 solve of pass 1 stopped short of"), std::string::npos);
  size_t gg = 0;
  for (size_t at = out.find("gg = "); at != std::string::npos; at = out.find("gg = ", at + 1)) ++gg;
  EXPECT_EQ(gg, 2u);
}

}  // namespace
}  // namespace qv::solved_derivatives_test
