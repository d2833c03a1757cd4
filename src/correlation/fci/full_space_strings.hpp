// Strings of one spin in the complete determinant layout and their
// replacement lists, shared by the full-space engines. A string is a bit
// pattern of occupied orbitals; colex rank order is the order of the
// patterns as integers. Signs are those of the operator strings on the
// ascending product of creators (a determinant is the alpha product
// followed by the beta product, so one spin never changes the other's sign).
#pragma once
#include <cstdint>
#include <vector>

#include "numlib/numerics/bit_count.hpp"

namespace qv::fci {

// a+(p) a(q) on a string: target rank, the two orbitals and the sign.
struct Single {
  int32_t to;
  int16_t p, q;
  double sign;
};

// a+(c) a+(d) a(a) a(b), c > d, b > a: target rank, orbitals, sign.
struct Double {
  int32_t to;
  int16_t c, d, a, b;
  double sign;
};

struct SpinStrings {
  int n = 0, ne = 0;
  int32_t count = 1;
  std::vector<uint64_t> mask;          // by rank
  std::vector<int64_t> single_at;      // count + 1 offsets into singles
  std::vector<Single> singles;         // every a+(p) a(q), p = q included
  std::vector<int64_t> double_at;      // count + 1 offsets into doubles
  std::vector<Double> doubles;         // every unordered pair of pairs
};

// The strings of ne electrons in n orbitals (n <= 62) with their lists;
// with_doubles = false leaves the double lists empty.
SpinStrings spin_strings(int ne, int n, bool with_doubles);
// The strings of ne - k electrons (k = 1 or 2) in rank order, each with
// every way of adding k electrons to it: per = n - ne + 1 orbitals (k = 1,
// ascending) or the C(n - ne + 2, 2) pairs hi > lo of empty orbitals
// (ascending lo, then hi). Entry e of string K at K per + e: the rank of
// the ne-electron string reached, the orbitals and the sign
// <to| a+(hi) |K> or <to| a+(hi) a+(lo) |K> (lo = -1 for k = 1). No strings
// when ne < k.
struct Additions {
  int32_t count = 0;
  int per = 0;
  std::vector<int32_t> to;
  std::vector<int16_t> hi, lo;
  std::vector<double> sign;
};
Additions string_additions(int ne, int n, int k);
// Block sizes of the products over these strings: columns of a block of
// rows, alpha strings of one alpha-beta block.
constexpr int64_t kColumns = 512;
constexpr int32_t kStrings = 256;
// The rows x cols matrix x transposed (cols x rows).
std::vector<double> transposed(const double* x, int64_t rows, int64_t cols);
// Colex rank of a pattern.
int64_t string_rank(uint64_t mask);
// Sign of moving past the occupied orbitals below m.
inline double parity_below(uint64_t mask, int m) {
  return (bit_count(mask & ((uint64_t{1} << m) - 1)) & 1) ? -1.0 : 1.0;
}

// Full table (pq|rs) at ((p n + q) n + r) n + s, and h(p,q) at p n + q, from the packed arrays.
std::vector<double> full_two_electron(const double* V, int n);
std::vector<double> full_one_electron(const double* h, int n);

}  // namespace qv::fci
