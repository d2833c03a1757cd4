// Equality of doubles as bit patterns, by which the functional's evaluation
// lets beta reuse alpha's numbers (a closed shell): a form gives the same
// results for such arguments, where == would also match 0 and -0.
#pragma once
#include <bit>
#include <cstdint>

namespace qv {

inline bool same_bits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace qv
