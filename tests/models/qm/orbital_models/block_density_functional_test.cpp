// The Do functional: its Hessian (columns of the Hessian product) symmetric
// and equal to differences of the gradient, the gradient equal to
// differences of the value (the check's lines); at X = Y with only the
// first two weights the gradient vanishes; the square of the shifted block;
// and an atom block above 16 functions refused with one line.
#include "models/qm/orbital_models/block_density_functional.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

// Atoms of 1, 4 and 2 functions.
constexpr int32_t kOffsets[4] = {0, 1, 5, 7};
constexpr int kN = 7, kK2 = kN * (kN + 1) / 2;
constexpr double kW[5] = {1.0, 1.0, 0.7, 0.4, 0.3};

TEST(QmBlockDensityFunctional, HessianSymmetricAndDerivativesAgree) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.6);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, kN);
  const std::vector<double> Y = bench_test::projector(C, kN, 3);
  std::vector<double> X(kK2);
  for (int p = 0; p < kK2; ++p) X[p] = -F[p];
  std::vector<double> H(kK2 * kK2), u(kK2, 0.0);
  for (int p = 0; p < kK2; ++p) {
    u[p] = 1.0;
    qm_t_ExDo(H.data() + kK2 * p, u.data(), X.data(), Y.data(), kOffsets, kW, 3);
    u[p] = 0.0;
  }
  double asym = 0.0, size = 0.0;
  for (int p = 0; p < kK2; ++p)
    for (int q = 0; q < kK2; ++q) {
      asym = std::fmax(asym, std::fabs(H[p + kK2 * q] - H[q + kK2 * p]));
      size = std::fmax(size, std::fabs(H[p + kK2 * q]));
    }
  EXPECT_LT(asym, 1e-10);
  EXPECT_GT(size, 0.1);
  testing::internal::CaptureStdout();
  qm_t_EDo_test(X.data(), Y.data(), kOffsets, kW, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(max=(\S+),(\S+))"))) << out;
  EXPECT_LT(std::stod(m[1]), 1e-7);
  EXPECT_LT(std::stod(m[2]), 1e-6);
  const std::regex line(R"(\nG\()");
  EXPECT_EQ(std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator()), kK2);
}

TEST(QmBlockDensityFunctional, StationaryAtTheProjectorWithoutPairTerms) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.6);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, kN);
  const std::vector<double> Y = bench_test::projector(C, kN, 3);
  const double w[5] = {1.0, 1.0, 0.0, 0.0, 0.0};
  std::vector<double> G(kK2);
  double E = 1.0;
  qm_t_EDo(&E, G.data(), Y.data(), Y.data(), kOffsets, w, 3);
  EXPECT_NEAR(E, 0.0, 1e-26);
  for (double g : G) EXPECT_NEAR(g, 0.0, 1e-13);
  // With the pair terms the first gradient comes from terms 3 and 4 only.
  qm_t_EDo(&E, G.data(), Y.data(), Y.data(), kOffsets, kW, 3);
  EXPECT_GT(E, 1e-4);
}

TEST(QmBlockDensityFunctional, SquareOfTheShiftedBlock) {
  bench_test::arena();
  const double B[3] = {0.5, 0.1, -0.25};  // packed 2 x 2: (0.5, 0.1; 0.1, -0.25)
  double out[3];
  qm_t_fwDo(out, B, 2);
  EXPECT_DOUBLE_EQ(out[0], 0.75 * 0.75 + 0.01);
  EXPECT_DOUBLE_EQ(out[1], 0.1 * 0.75 + 0.1 * 0.0);
  EXPECT_DOUBLE_EQ(out[2], 0.01);
}

TEST(QmBlockDensityFunctionalDeathTest, BlockAboveSixteenIsRefused) {
  bench_test::arena();
  const int32_t offsets[3] = {0, 1, 18};
  const std::vector<double> F = bench_test::model_fock(18, 0.3);
  const double penalty[5] = {1, 1, 1, 0, 0};
  EXPECT_EXIT(
      {
        dup2(2, 1);
        qm_t_Do_test(F.data(), offsets, penalty, 2, 2, 0);
      },
      testing::ExitedWithCode(1), "Do test: atom 2 has 17 functions, more than the 16");
}

}  // namespace
}  // namespace qv
