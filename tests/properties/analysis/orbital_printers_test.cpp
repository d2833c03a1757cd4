// The two-block orbital printer: four columns a block, values above 1 in
// size in the %#9.7g form so that every field keeps its width.
#include "properties/analysis/orbital_printers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(OrbitalPrinters, TwoBlockVectors) {
  // Five columns of two rows: a block of four, then one of one.
  double first[10], second[10], e[5] = {-20.5, -1.25, 0.5, 0.75, 2.0};
  for (int i = 0; i < 10; ++i) {
    first[i] = 0.125 * i;
    second[i] = -0.5 * i;
  }
  testing::internal::CaptureStdout();
  pr4vec(first, second, e, 2, 5);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string head = "           1                   2                   3                   4        \n";
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  EXPECT_NE(out.find("      -20.50000           -1.250000            0.500000            0.750000     \n\n"),
            std::string::npos)
      << out;
  // Row 1 of column 4 (index 9): 1.125 and -4.5, both above 1 in size.
  EXPECT_NE(out.find("  1.125000 -4.500000\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("           5        \n       2.000000     \n\n  1.000000 -4.000000\n  1.125000 -4.500000\n\n"),
            std::string::npos)
      << out;
  testing::internal::CaptureStdout();
  pr4vec(first, second, nullptr, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace qv
