// The contact radius of AM_INTEGRAL over the test data of examples/am.dat.
// References: central differences of the reference pair energy; the root
// the search returns has the target energy.
#include "models/am/am_integral.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/am/am_fixture.hpp"

namespace qv::test {
namespace {

using AmContact = AmData;

const unsigned char* element(const std::vector<unsigned char>& b, int z) {
  return b.data() + amd::element(amd::get_i(b.data(), amd::kSlot + 4 * z));
}

TEST_F(AmContact, PairEnergySlopeIsTheDifferenceQuotient) {
  read(std::string(QV_EXAMPLES_DIR) + "/am.dat", {1, 2});
  const std::vector<unsigned char> b = record();
  const int pairs[][2] = {{1, 1}, {1, 2}, {2, 2}};
  for (const auto& p : pairs)
    for (double r : {0.8, 2.4}) {
      double E = 0, dE = 0, Ep = 0, Em = 0;
      const double h = 1e-4;
      am_EV0r(&E, &dE, element(b, p[0]), element(b, p[1]), r);
      am_EV0r(&Ep, nullptr, element(b, p[0]), element(b, p[1]), r + h);
      am_EV0r(&Em, nullptr, element(b, p[0]), element(b, p[1]), r - h);
      EXPECT_NEAR(dE, (Ep - Em) / (2 * h), 1e-7) << p[0] << "," << p[1] << " r=" << r;
    }
}

// The search lands where the energy takes the target; a target the energy
// never reaches (this data's densities keep a net charge, so the energy
// falls off as 1/r and stays positive) ends after 15 steps with one line.
TEST_F(AmContact, ContactRadiusFindsTheTargetEnergy) {
  read(std::string(QV_EXAMPLES_DIR) + "/am.dat", {1, 2});
  const std::vector<unsigned char> b = record();
  const AmEl he = element(b, 2), h = element(b, 1);
  double target = 0;
  am_EV0r(&target, nullptr, he, h, 2.0);
  double r = 0.0;
  testing::internal::CaptureStdout();
  const double got = am_rEij(&r, he, h, target);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, r);
  EXPECT_NEAR(r, 2.0, 1e-9);
  EXPECT_EQ(out.rfind(" r= 0.500000000000 f=", 0), 0u) << out;
  EXPECT_EQ(out.find("contact radius"), std::string::npos);

  r = 1.0;
  testing::internal::CaptureStdout();
  am_rEij(&r, he, he, 0.0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 16) << out;
  EXPECT_NE(out.find(" contact radius: 15 steps, the last "), std::string::npos) << out;
}

}  // namespace
}  // namespace qv::test
