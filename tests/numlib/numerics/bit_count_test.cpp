// bit_count against std::popcount: every single bit, every run of low
// bits, every word of one byte pattern repeated, and pseudo-random words
// of every density (and of masks cut below a bit as the string walks form
// them).
#include "numlib/numerics/bit_count.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

TEST(BitCount, EqualsPopcountOnEdgeWords) {
  static_assert(qv::bit_count(0) == 0 && qv::bit_count(~uint64_t{0}) == 64);
  for (int k = 0; k < 64; ++k) {
    const uint64_t one = uint64_t{1} << k, low = one - 1;
    EXPECT_EQ(qv::bit_count(one), 1) << k;
    EXPECT_EQ(qv::bit_count(low), k) << k;
    EXPECT_EQ(qv::bit_count(~low), 64 - k) << k;
  }
  for (uint64_t b = 0; b < 256; ++b) EXPECT_EQ(qv::bit_count(b * 0x0101010101010101ull), 8 * std::popcount(b)) << b;
}

TEST(BitCount, EqualsPopcountOnRandomWords) {
  uint64_t state = 88172645463325252ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 100000; ++i) {
    // Sparse, even and dense words.
    const uint64_t w = i % 3 == 0 ? next() & next() & next() : i % 3 == 1 ? next() : next() | next() | next();
    const int m = static_cast<int>(next() % 64);
    ASSERT_EQ(qv::bit_count(w), std::popcount(w)) << w;
    ASSERT_EQ(qv::bit_count(w & ((uint64_t{1} << m) - 1)), std::popcount(w & ((uint64_t{1} << m) - 1)))
        << w << " " << m;
  }
}

}  // namespace
