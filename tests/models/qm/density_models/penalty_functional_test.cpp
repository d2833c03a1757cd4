// The idempotency-penalty functional: forms 0 and 2 give the same value
// and gradient; form 1 penalises less when D couples the atoms; every
// form's gradient and Hessian products equal central differences (the
// check's own rows); the charge term's value; the optimiser started at an
// idempotent D without H stops at once under the counter 0, and from the
// exact density of F moved at random it returns to a vanishing gradient.
#include "models/qm/density_models/penalty_functional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::penalty_functional_test {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

const std::vector<int32_t> kOffsets = {0, 2, 3, 5};  // blocks 2, 1, 2
constexpr int kL = 3, kN = 5, kC = kN * (kN + 1) / 2;

// Largest |x| of the differences the check prints: in "(x)" and on the rows
// that start with 42 blanks.
double check_differences(const std::string& out, int* lines) {
  const std::regex paren(R"(\(\s*(-?\d+\.\d+)\))");
  double worst = 0;
  *lines = 0;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("g(", 0) == 0) {
      std::smatch m;
      if (std::regex_search(line, m, paren)) worst = std::fmax(worst, std::fabs(std::atof(m[1].str().c_str())));
      ++*lines;
    } else if (line.rfind(std::string(42, ' '), 0) == 0) {
      std::istringstream v(line);
      for (double x; v >> x;) worst = std::fmax(worst, std::fabs(x));
    }
  }
  return worst;
}

TEST(QmPenaltyFunctional, FormsAgreeAndMatchDifferences) {
  arena();
  std::mt19937 g(29);
  const Mat H = dmt::random_symmetric_packed(g, kN), q0 = {1.2, 0.4, 0.9};
  Mat D = dmt::random_symmetric_packed(g, kN);
  for (auto& x : D) x *= 0.4;
  Mat G0(kC), G2(kC), G1(kC);
  double f0 = 0, f2 = 0, f1 = 0;
  qm_t_fHD2w(&f0, G0.data(), D.data(), H.data(), q0.data(), kOffsets.data(), 0.7, 0.3, 0, kL);
  qm_t_fHD2w(&f2, G2.data(), D.data(), H.data(), q0.data(), kOffsets.data(), 0.7, 0.3, 2, kL);
  qm_t_fHD2w(&f1, G1.data(), D.data(), H.data(), q0.data(), kOffsets.data(), 0.7, 0.3, 1, kL);
  EXPECT_NEAR(f0, f2, 1e-13);
  for (int p = 0; p < kC; ++p) EXPECT_NEAR(G0[p], G2[p], 1e-13) << p;
  EXPECT_LT(f1, f0 - 1e-3);
  for (int k = 0; k < 4; ++k) {
    Mat Dk = D;
    testing::internal::CaptureStdout();
    qm_t_fHD2w_test(Dk.data(), H.data(), q0.data(), kOffsets.data(), k, kL, 0.7, 0.3);
    const std::string out = testing::internal::GetCapturedStdout();
    int lines = 0;
    EXPECT_LT(check_differences(out, &lines), 1e-7) << k;
    EXPECT_EQ(lines, kC) << k;
  }
}

TEST(QmPenaltyFunctional, ChargeTermAndOptimiser) {
  arena();
  // An idempotent D without H: nothing to do.
  Mat D(kC, 0.0), G(kC);
  D[0] = D[2] = 1;  // the first atom's two functions filled
  const Mat q0 = {2.0, 0.0, 0.0};
  double f = 5;
  qm_t_fHD2w(&f, G.data(), D.data(), nullptr, q0.data(), kOffsets.data(), 1.0, 1.0, 0, kL);
  EXPECT_EQ(f, 0.0);
  const Mat q1 = {1.5, 0.25, 0.0};
  f = 0;
  Mat Gq(kC, 0.0);
  qm_t_fqD(&f, Gq.data(), D.data(), q1.data(), kOffsets.data(), kL, 2.0);
  EXPECT_DOUBLE_EQ(f, 2.0 * (0.25 + 0.0625));
  EXPECT_DOUBLE_EQ(Gq[0], 2 * 2.0 * 0.5);
  EXPECT_DOUBLE_EQ(Gq[5], 2 * 2.0 * -0.25);
  testing::internal::CaptureStdout();
  qm_t_fHD2w_opt2(D.data(), nullptr, q0.data(), kOffsets.data(), 0, kL, 1.0, 1.0, 0x1p-24, 16);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), 'I'), 2) << out;  // two "It=" lines
  EXPECT_NE(out.find("It=  0: f=  0.000000000000"), std::string::npos);
  // A perturbed projector with H: the minimiser returns to a zero gradient.
  std::mt19937 g(31);
  const Mat H = dmt::random_symmetric_packed(g, kN);
  Mat Dp = D;
  for (int p = 0; p < kC; ++p) Dp[p] += 0.02 * std::sin(1.0 + p);
  testing::internal::CaptureStdout();
  qm_t_fHD2w_opt2(Dp.data(), H.data(), q0.data(), kOffsets.data(), 3, kL, 4.0, 1.0, 0x1p-30, 128);
  out = testing::internal::GetCapturedStdout();
  qm_t_fHD2w(&f, G.data(), Dp.data(), H.data(), q0.data(), kOffsets.data(), 4.0, 1.0, 3, kL);
  for (double x : G) EXPECT_LT(std::fabs(x), 1e-8);
}

}  // namespace
}  // namespace qv::penalty_functional_test
