// The level-block listing: the order of the strings (particles first, in
// colexicographic rank order), the labels, the strict threshold and levels
// beyond the space.
#include "correlation/in_memory/level_listing.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qv {
namespace {

// Runs one listing with stdout captured and cuts the text at the newlines. The cut relies on the
// output ending in a newline; no output gives an empty vector.
std::vector<std::string> lines(const std::vector<double>& x, int No, int Nv, int k, double threshold) {
  testing::internal::CaptureStdout();
  prToovv(x.data(), No, Nv, k, threshold);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<std::string> v;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    v.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return v;
}

TEST(LevelListing, SinglesAndDoublesOrder) {
  // Four occupied and five virtual orbitals give 4 x 5 = 20 singles and 6 x 10 = 60 doubles, so
  // one array of 60 ones serves both calls.
  const std::vector<double> one(60, 1.0);
  const auto s = lines(one, 4, 5, 1, 0.0);
  ASSERT_EQ(s.size(), 20u);
  EXPECT_EQ(s[0], " |0111 10000|   1.000000");
  EXPECT_EQ(s[1], " |0111 01000|   1.000000");
  // Entries 0 to 4 place the particle for the first hole, so entry 5 is where the hole first
  // moves.
  EXPECT_EQ(s[5], " |1011 10000|   1.000000");
  const auto d = lines(one, 4, 5, 2, 0.0);
  ASSERT_EQ(d.size(), 60u);
  EXPECT_EQ(d[0].substr(0, 13), " |0011 11000|");
  EXPECT_EQ(d[1].substr(0, 13), " |0011 10100|");
  EXPECT_EQ(d[2].substr(0, 13), " |0011 01100|");
  EXPECT_EQ(d[3].substr(0, 13), " |0011 10010|");
}

TEST(LevelListing, ThresholdAndRange) {
  // The magnitude of -0.25 equals the threshold and is dropped, so the second line printed belongs
  // to the third determinant.
  const std::vector<double> x = {0.5, -0.25, 0.25001};
  const auto s = lines(x, 1, 3, 1, 0.25);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], " |0 100|   0.500000");
  EXPECT_EQ(s[1], " |0 001|   0.250010");
  // One occupied orbital allows no doubles, so even threshold zero prints nothing.
  EXPECT_TRUE(lines(x, 1, 3, 2, 0.0).empty());
  EXPECT_EQ(lines({-0.75}, 2, 2, 0, 0.0)[0], " |11 00|  -0.750000");
}

}  // namespace
}  // namespace qv
