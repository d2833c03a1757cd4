// The checks of the C1 functionals on both functionals, with pivots: the
// assembled Hessian is symmetric to rounding and has a zero eigenvalue per
// pivot; gradient and Hessian columns agree with central differences
// (step 1e-4: 1e-7 and 1e-6).
#include "models/qm/orbital_models/c1_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench_fixture.hpp"

namespace qv::c1_checks_test {
namespace {

constexpr int32_t kOffsets[4] = {0, 1, 3, 4};
constexpr int kAtoms = 3, kN = 4, kM = 2;
constexpr double kXyz[9] = {0.0, 0.0, 0.0, 1.8, 0.2, 0.0, 0.3, 1.5, 0.7};

TEST(QmC1Checks, BothFunctionalsPassTheirChecks) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.5);
  std::vector<double> C(kN * kM);
  for (int k = 0; k < kN * kM; ++k) C[k] = 0.2 * std::sin(1.0 + 1.7 * k) + (k % (kN + 1) == 0 ? 1.0 : 0.0);
  for (int i = 0; i < kM; ++i) {
    double q = 0.0;
    for (int mu = 0; mu < kN; ++mu) q += C[kN * i + mu] * C[kN * i + mu];
    for (int mu = 0; mu < kN; ++mu) C[kN * i + mu] /= std::sqrt(q);
  }
  const int32_t pivot[kM] = {0, 1};
  for (int which : {0, 1}) {
    testing::internal::CaptureStdout();
    qm_t_fC_diag(F.data(), C.data(), nullptr, kXyz, kOffsets, pivot, kN, kM, kAtoms, which, 0.3, 1.0, 2.0, 0.1, 0.5,
                 2.5, 1.5);
    qm_t_fC_test(F.data(), C.data(), nullptr, kXyz, kOffsets, pivot, kN, kM, kAtoms, which, 0.3, 1.0, 2.0, 0.1, 0.5,
                 2.5, 1.5);
    const std::string out = testing::internal::GetCapturedStdout();
    std::smatch a;
    ASSERT_TRUE(std::regex_search(out, a, std::regex(R"(asymm=(\S+))"))) << out;
    EXPECT_LT(std::stod(a[1]), 1e-12) << which;
    int zeros = 0;
    const std::regex h(R"(\nh=\s*(\S+) g=)");
    for (std::sregex_iterator it(out.begin(), out.end(), h), end; it != end; ++it)
      if (std::fabs(std::stod((*it)[1])) < 1e-12) ++zeros;
    EXPECT_GE(zeros, kM) << which;
    const size_t last = out.rfind("max="), first = out.rfind("max=", last - 1);
    EXPECT_LT(std::stod(out.substr(first + 4)), 1e-7) << which;
    EXPECT_LT(std::stod(out.substr(last + 4)), 1e-6) << which;
  }
}

}  // namespace
}  // namespace qv::c1_checks_test
