// The printout of a buffer of pair blocks (dumpnnoo): one line per value,
// the labels ordered by the pair's orbitals, the functions of the first
// shell fastest, every block of the buffer walked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "correlation/conventional/direct_mp2.hpp"

namespace qv {
namespace {

// One label word holding the shell pair and the orbital pair.
double block_label(int a, int b, int i, int j) {
  uint32_t words[2] = {static_cast<uint32_t>(a) + 65536u * static_cast<uint32_t>(b),
                       static_cast<uint32_t>(i) + 65536u * static_cast<uint32_t>(j)};
  double d = 0.0;
  std::memcpy(&d, words, sizeof d);
  return d;
}

TEST(PairBlockDump, LabelsFollowThePairOrder) {
  // Shells of 1, 2 and 1 functions: 0 | 1 2 | 3.
  const int32_t starts[] = {0, 1, 3, 4};
  std::vector<double> buffer;
  // (shell 1, shell 0; orbitals 0 < 1): mu over shell 1 fastest.
  buffer.push_back(block_label(1, 0, 0, 1));
  buffer.insert(buffer.end(), {0.5, -0.25});
  // (shell 2, shell 1; orbitals 2 > 1): the labels swapped.
  buffer.push_back(block_label(2, 1, 2, 1));
  buffer.insert(buffer.end(), {1.0, 2.0});
  // (shell 1, shell 1; orbitals 1 = 1): the lower function first.
  buffer.push_back(block_label(1, 1, 1, 1));
  buffer.insert(buffer.end(), {3.0, 4.0, 5.0, 6.0});
  testing::internal::CaptureStdout();
  dumpnnoo(buffer.data(), starts, static_cast<int64_t>(buffer.size()));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string expect =
      "  1  0  0  1   0.50000000\n"
      "  2  0  0  1  -0.25000000\n"
      "  1  3  1  2   1.00000000\n"
      "  2  3  1  2   2.00000000\n"
      "  1  1  1  1   3.00000000\n"
      "  1  2  1  1   4.00000000\n"
      "  1  2  1  1   5.00000000\n"
      "  2  2  1  1   6.00000000\n";
  EXPECT_EQ(out, expect);
}

TEST(PairBlockDump, EmptyBufferPrintsNothing) {
  const int32_t starts[] = {0, 1};
  testing::internal::CaptureStdout();
  dumpnnoo(nullptr, starts, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace qv
