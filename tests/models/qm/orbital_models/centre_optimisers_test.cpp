// The orbital-centre optimisers: the Newton optimiser reaches a vanishing
// gradient of the free parameters; an optimiser stopped by its iteration
// limit says so in one line and keeps its last point.
#include "models/qm/orbital_models/centre_optimisers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "models/qm/orbital_models/centre_functional.hpp"

namespace qv::centre_optimisers_test {
namespace {

constexpr int32_t kOffsets[4] = {0, 1, 3, 5};
constexpr int kAtoms = 3, kN = 5, kOrb = 2;
constexpr double kR[9] = {0.0, 0.0, 0.0, 1.6, 0.4, 0.0, -0.5, 1.7, 0.9};

struct Start {
  std::vector<double> F, C, r;
};

Start start() {
  Start s;
  s.F = bench_test::model_fock(kN, 0.6);
  s.C.assign(kN * kOrb, 0.0);
  for (int k = 0; k < kOrb; ++k)
    for (int mu = 0; mu < kN; ++mu) s.C[kN * k + mu] = (mu == k + 1 ? 1.0 : 0.0) + 0.1 * std::sin(1.0 + mu + 3.0 * k);
  s.r = {0.3, 0.1, 0.0, 1.2, 0.5, 0.2};
  return s;
}

TEST(QmCentreOptimisers, NewtonReachesAStationaryPoint) {
  bench_test::arena();
  Start s = start();
  testing::internal::CaptureStdout();
  qm_t_fCn_opt2(s.F.data(), s.C.data(), s.r.data(), kR, kOffsets, kAtoms, 3.0, 2.0, 1.0, 0.5, 0.5, 0.5, 0.1, 0.1, kOrb,
                1, 64);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("stopped at its limit"), std::string::npos);
  // The gradient by the centres and by the coefficients off each orbital's
  // direction (the value does not depend on the scale) vanishes.
  std::vector<double> G(kN * kOrb), gr(3 * kOrb);
  double E = 0.0;
  qm_t_fCn(&E, G.data(), gr.data(), s.F.data(), s.C.data(), s.r.data(), 3.0, 2.0, 1.0, 0.5, 0.5, 0.5, 0.1, 0.1, kR,
           kOffsets, kAtoms, kOrb);
  for (double g : gr) EXPECT_LT(std::fabs(g), 1e-5);
  for (double g : G) EXPECT_LT(std::fabs(g), 1e-5);
}

TEST(QmCentreOptimisers, LimitIsReported) {
  bench_test::arena();
  Start s = start();
  testing::internal::CaptureStdout();
  qm_t_fCn_opt1(s.F.data(), s.C.data(), s.r.data(), kR, kOffsets, kAtoms, 3.0, 2.0, 1.0, 0.5, 0.5, 0.5, 0.1, 0.1, 1e-12,
                kOrb, 1, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" QM bench: the orbital-centre conjugate-direction optimiser stopped at its limit of 2 iterations;"
                     " the last values stand\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace qv::centre_optimisers_test
