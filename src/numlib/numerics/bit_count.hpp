// The set bits of a 64-bit word, as std::popcount gives them, inline for the
// baseline instruction set: without the popcnt instruction std::popcount is
// a library call (a table walk), which the CI string walks make for every
// pair of strings they compare. The sum of bit fields: pairs, nibbles,
// bytes, then the bytes added by one multiplication.
//
// Tests: tests/numlib/numerics/bit_count_test.cpp (against std::popcount).
#pragma once

#include <cstdint>

namespace qv {

constexpr int bit_count(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace qv
