// The a1 derivative checks on a solved model (per-block targets): every
// printed difference (analytic minus central difference) is small, the
// parameters end solved again and the moved inputs restored.
#include "models/qm/density_models/a1_derivative_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

// The offsets give blocks of 4, 1, 1, 3 and 1. So kNc = 16 + 1 + 1 + 9 + 1 = 28 rotation elements,
// and the 9 in kM counts the angles n(n-1)/2 = 6 + 0 + 0 + 3 + 0, with one value per row added.
const std::vector<int32_t> kOffsets = {0, 4, 5, 6, 9, 10};
constexpr int kL = 5, kN = 10, kP = kN * (kN + 1) / 2, kNc = 28, kM = 9 + kN;

// Largest |x| over the "(x.y)" of the output, and their count.
std::pair<double, int> differences(const std::string& out) {
  // The pattern takes plain decimals alone. An entry printed as nan or with an exponent does not
  // match, so it lowers the count instead of slipping past the size limit; the callers therefore
  // check both numbers.
  const std::regex paren(R"(\(\s*(-?\d+\.\d+)\))");
  double worst = 0;
  int count = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), paren); it != std::sregex_iterator(); ++it, ++count)
    worst = std::fmax(worst, std::fabs(std::atof((*it)[1].str().c_str())));
  return {worst, count};
}

struct Solved {
  Mat F, W, q, c, a;
};

Solved solved() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
  std::mt19937 g(12);
  Solved s;
  s.F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : s.F) x *= 0.2;
  // The first two rows of a block are lowered by 1 and the others raised by 1. That lowers 2 + 1 +
  // 1 + 2 + 1 = 7 rows, the same number as the total 7.0 passed to the first solve.
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.F[k * (k + 1) / 2 + k] += (k - kOffsets[b]) < 2 ? -1.0 : 1.0;
  s.W = dmt::random_symmetric_packed(g, kN);
  s.c.assign(kNc, 0.0), s.a.assign(kN, 1.0);
  for (int b = 0, r = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int i = 0; i < n; ++i) s.c[r + i * (n + 1)] = 1;
    r += n * n;
  }
  // The first solve works on copies, so the second one below starts again from unit rotations and
  // unit values.
  Mat c = s.c, a = s.a, D(kP);
  EXPECT_EQ(qm_t_DDa1_opt2_1p(c.data(), a.data(), s.F.data(), nullptr, kOffsets.data(), kL, 7.0, 0, 0x1p-40, 1024, -1),
            0);
  qm_t_Da1QN(D.data(), s.F.data(), c.data(), a.data(), kOffsets.data(), kL, 7.0, 1);
  s.q.assign(kL, 0.0);
  // The block traces of the density solved at the total become the per-block targets, so they
  // belong to a solved model of this F and are not picked by hand.
  for (int b = 0; b < kL; ++b)
    for (int k = kOffsets[b]; k < kOffsets[b + 1]; ++k) s.q[b] += D[k * (k + 1) / 2 + k];
  EXPECT_EQ(qm_t_DDa1_opt2_1p(s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0, 0, 0x1p-40,
                              1024, -1),
            0);
  return s;
}

TEST(QmA1DerivativeChecks, ParameterDerivatives) {
  Solved s = solved();
  for (int flag : {0, 1}) {
    testing::internal::CaptureStdout();
    qm_t_DDa1o_test(s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, flag);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto [worst, count] = differences(out);
    EXPECT_EQ(count, kM) << flag;
    EXPECT_LT(worst, 1e-7) << flag;
    // The last "max = " is the one read, and 6 is the length of that key. The ASSERT must come
    // first because npos would make the offset meaningless.
    const size_t at = out.rfind("max = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(std::atof(out.c_str() + at + 6), 1e-7) << flag;
    int ux = 0;
    for (size_t p = out.find("ux:"); p != std::string::npos; p = out.find("ux:", p + 1)) ++ux;
    EXPECT_EQ(ux, kM) << flag;
  }
}

TEST(QmA1DerivativeChecks, EnergyKernelAndResponse) {
  Solved s = solved();
  // Copies taken before the checks move F and the targets; the comparison at the end is exact, so
  // restoring by adding and subtracting a step would not do unless it gave back the same doubles.
  const Mat F0 = s.F, q0 = s.q;
  testing::internal::CaptureStdout();
  qm_t_HDa1_test(s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL);
  std::string out = testing::internal::GetCapturedStdout();
  auto d = differences(out);
  EXPECT_EQ(d.second, 1 + kL);
  EXPECT_LT(d.first, 1e-7);
  testing::internal::CaptureStdout();
  qm_t_PuDDa1_test_1p(s.c.data(), s.a.data(), s.W.data(), s.F.data(), s.q.data(), kOffsets.data(), kL);
  out = testing::internal::GetCapturedStdout();
  // Both carry the differences' own error at the step 2^-12: the F rows
  // some 1e-6, the target rows more where the energy curves strongly with
  // the targets (Richardson's extrapolation in a1_response_test.cpp meets
  // 1e-6 there).
  const size_t split = out.find("D:\n");
  // substr throws when given npos, hence ASSERT and not EXPECT. The text before the mark holds the
  // kL target rows, and the text from it on the kP = 55 rows of the packed F.
  ASSERT_NE(split, std::string::npos);
  d = differences(out.substr(split));
  EXPECT_EQ(d.second, kP);
  EXPECT_LT(d.first, 1e-5);
  d = differences(out.substr(0, split));
  EXPECT_EQ(d.second, kL);
  EXPECT_LT(d.first, 1e-3 * 6.8);
  EXPECT_EQ(s.F, F0);
  EXPECT_EQ(s.q, q0);
  // The residual is evaluated afresh with the restored inputs, which shows that c and a solve the
  // unmoved problem again and were not left at a displaced point.
  Mat r(kM);
  qm_t_ADDa1(r.data(), s.c.data(), s.a.data(), s.F.data(), s.q.data(), kOffsets.data(), kL, 0);
  for (double x : r) EXPECT_LT(std::fabs(x), 1e-11);
}

}  // namespace
}  // namespace qv
