// Derivatives of the solved a0 density by F (pair weights z, shifts zc):
// the gradient equals the central difference of tr(W D) + v.a with the
// values re-solved, the change of D is its adjoint (<W, dD(H)> = <G, H>)
// and its value change the difference of the solved values, the change of
// the gradient is the difference of the gradient, the two gradient forms
// agree exactly, and the printed checks agree; for every grouping mode.
#include "models/qm/density_models/a0_solved_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::a0_solved_derivatives_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 3, 4, 6};
constexpr int kL = 3, kN = 6, kP = kN * (kN + 1) / 2;
constexpr double kTotal = 3.0, kThr = 0x1p-44;

double full_dot(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

struct Model {
  Mat F, W, H, v, z, zc, a;
};

Model model(int mode) {
  std::mt19937 g(13);
  Model s;
  s.F = dmt::random_symmetric_packed(g, kN);
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l)
      s.F[k * (k + 1) / 2 + l] = k == l ? (k % 2 == 0 ? -1.0 : 1.0) : 0.2 * s.F[k * (k + 1) / 2 + l];
  s.W = dmt::random_symmetric_packed(g, kN);
  s.H = dmt::random_symmetric_packed(g, kN);
  s.v = dmt::random_matrix(g, kN, 1);
  s.z = dmt::random_matrix(g, kL * (kL + 1) / 2, 1, 0.5, 1.0);
  for (double x : s.z) s.zc.push_back(1 - x * x);
  s.a.assign(kN, 1.0);
  testing::internal::CaptureStdout();
  const int st = qm_t_DDa0_opt2(s.a.data(), s.F.data(), s.z.data(), s.zc.data(), nullptr, kOffsets.data(), kTotal, 0,
                                kThr, kL, mode, 1024, -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0) << mode;
  return s;
}

// Values re-solved at F + h H (from the solution at F), and f = tr(W D) + v.a.
struct Displaced {
  Mat a, D;
  double f;
};

Displaced displaced(const Model& s, double h, int mode) {
  Displaced x{s.a, Mat(kP), 0};
  Mat F = s.F;
  for (int p = 0; p < kP; ++p) F[p] += h * s.H[p];
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_DDa0_opt2(x.a.data(), F.data(), s.z.data(), s.zc.data(), nullptr, kOffsets.data(), kTotal, 0, kThr,
                           kL, mode, 1024, -1),
            0);
  testing::internal::GetCapturedStdout();
  qm_t_Da0QN(x.D.data(), F.data(), x.a.data(), s.z.data(), s.zc.data(), kOffsets.data(), kL, kTotal, 1);
  x.f = full_dot(s.W, x.D);
  for (int i = 0; i < kN; ++i) x.f += s.v[i] * x.a[i];
  return x;
}

class QmA0SolvedDerivatives : public testing::TestWithParam<int> {};

TEST_P(QmA0SolvedDerivatives, GradientAndChangesAgainstDifferences) {
  arena();
  const int mode = GetParam();
  Model s = model(mode);
  Mat G(kP), G1(kP), dD(kP), da(kN), Gx(kP);
  qm_t_GDDa0(G.data(), s.a.data(), s.v.data(), s.W.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal,
             kOffsets.data(), kL, mode);
  qm_t_GDDa0_1(G1.data(), s.a.data(), s.v.data(), s.W.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal,
               kOffsets.data(), kL, mode);
  EXPECT_EQ(G, G1);
  qm_t_XDDa0(dD.data(), da.data(), s.a.data(), s.H.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal,
             kOffsets.data(), kL, mode);
  qm_t_GxDDa0(Gx.data(), s.a.data(), s.v.data(), s.W.data(), s.F.data(), s.H.data(), s.z.data(), s.zc.data(), kTotal,
              kOffsets.data(), kL, mode);
  const double h = 1e-4;
  const Displaced p = displaced(s, h, mode), m = displaced(s, -h, mode);
  const double num = (p.f - m.f) / (2 * h);
  EXPECT_NEAR(full_dot(G, s.H), num, 1e-7 * std::fmax(1, std::fabs(num)));
  EXPECT_GT(std::fabs(num), 1e-2);
  // <W, dD> + v.da is the same directional derivative.
  double x = full_dot(s.W, dD);
  for (int i = 0; i < kN; ++i) x += s.v[i] * da[i];
  EXPECT_NEAR(x, full_dot(G, s.H), 1e-10 * std::fmax(1, std::fabs(num)));
  for (int i = 0; i < kN; ++i) EXPECT_NEAR(da[i], (p.a[i] - m.a[i]) / (2 * h), 1e-7 * std::fmax(1, std::fabs(da[i]))) << i;
  for (int q = 0; q < kP; ++q) EXPECT_NEAR(dD[q], (p.D[q] - m.D[q]) / (2 * h), 1e-7) << q;
  // The change of G: differences of G at the re-solved values.
  Mat Gp(kP), Gm(kP), Fp = s.F, Fm = s.F, ap = p.a, am = m.a;
  for (int q = 0; q < kP; ++q) Fp[q] += h * s.H[q], Fm[q] -= h * s.H[q];
  qm_t_GDDa0(Gp.data(), ap.data(), s.v.data(), s.W.data(), Fp.data(), s.z.data(), s.zc.data(), kTotal,
             kOffsets.data(), kL, mode);
  qm_t_GDDa0(Gm.data(), am.data(), s.v.data(), s.W.data(), Fm.data(), s.z.data(), s.zc.data(), kTotal,
             kOffsets.data(), kL, mode);
  double gmax = 0;
  for (int q = 0; q < kP; ++q) {
    const double d = (Gp[q] - Gm[q]) / (2 * h);
    gmax = std::fmax(gmax, std::fabs(d));
    EXPECT_NEAR(Gx[q], d, 1e-6 * std::fmax(1, std::fabs(d))) << q;
  }
  EXPECT_GT(gmax, 1e-2);
}

double printed_max(const std::string& out) {
  const size_t at = out.rfind("diff: max = ");
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? 1.0 : std::atof(out.c_str() + at + 12);
}

TEST_P(QmA0SolvedDerivatives, PrintedChecksAgree) {
  arena();
  const int mode = GetParam();
  Model s = model(mode);
  testing::internal::CaptureStdout();
  qm_t_GDDa0_test(s.a.data(), s.v.data(), s.W.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(),
                  kL, mode);
  std::string out = testing::internal::GetCapturedStdout();
  // Steps of 2^-12: truncation errors of a few 1e-6 for the values per
  // function (mode 3), whose third derivatives are largest.
  EXPECT_LT(printed_max(out), 2e-5);
  EXPECT_NE(out.find("D( 1, 1) = "), std::string::npos);
  testing::internal::CaptureStdout();
  qm_t_XDDa0_test(s.a.data(), s.H.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(), kL, mode);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(printed_max(out), 2e-5);
  EXPECT_NE(out.find("Fx:"), std::string::npos);
  testing::internal::CaptureStdout();
  qm_t_GxDDa0_test(s.a.data(), s.v.data(), s.W.data(), s.F.data(), s.H.data(), s.z.data(), s.zc.data(), kTotal,
                   kOffsets.data(), kL, mode);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(printed_max(out), 1e-4);
}

double printed_after(const std::string& out, const std::string& key) {
  const size_t at = out.rfind(key);
  EXPECT_NE(at, std::string::npos) << key;
  return at == std::string::npos ? 1.0 : std::atof(out.c_str() + at + key.size());
}

// The kernel checks: central differences of the first residual change
// along F and along a, and the transposed products; the gradient of tr(W
// D) by a against differences in a.
TEST(QmA0KernelChecks, DifferencesAndTransposesAgree) {
  arena();
  Model s = model(3);
  std::mt19937 g(4);
  const Mat d1 = dmt::random_matrix(g, kN, 1), d2 = dmt::random_matrix(g, kN, 1);
  testing::internal::CaptureStdout();
  qm_t_AZXa0Q_test(s.a.data(), d1.data(), s.F.data(), s.H.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(),
                   kL);
  qm_t_AXXa0Q_test(s.a.data(), d1.data(), d2.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(),
                   kL);
  std::string out = testing::internal::GetCapturedStdout();
  const size_t first = out.find("y: max = ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(std::atof(out.c_str() + first + 9), 1e-5);
  EXPECT_LT(printed_after(out, "y: max = "), 1e-5);
  for (int k = 0; k < 2; ++k) {
    testing::internal::CaptureStdout();
    if (k == 0)
      qm_t_AGZa0Q_test(s.a.data(), s.F.data(), s.H.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(), kL);
    else
      qm_t_AGXa0Q_test(s.a.data(), d1.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(), kL);
    out = testing::internal::GetCapturedStdout();
    EXPECT_LT(printed_after(out, "max="), 1e-12) << k;
  }
  testing::internal::CaptureStdout();
  qm_t_GDa0Q_test(s.a.data(), s.W.data(), s.F.data(), s.z.data(), s.zc.data(), kTotal, kOffsets.data(), kL);
  out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (size_t at = out.find("fa("); at != std::string::npos; at = out.find("fa(", at + 1), ++lines)
    EXPECT_LT(std::fabs(std::atof(out.c_str() + out.find('(', at + 14) + 1)), 1e-6) << out.substr(at, 40);
  EXPECT_EQ(lines, kN);
}

// 0: one value (k = 1), 1: one per atom, 3: one per function.
INSTANTIATE_TEST_SUITE_P(Modes, QmA0SolvedDerivatives, testing::Values(0, 1, 3));

}  // namespace
}  // namespace qv::a0_solved_derivatives_test
