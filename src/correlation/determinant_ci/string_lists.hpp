// The strings of one spin and one level as occupation lists, and the single
// and double replacements that take them to the strings of another level:
// the shared engine of the sigma and density kernels. Signs follow the CI's
// phase convention: a string is a+(q1)..a+(qk) a(hk)..a(h1) on the reference,
// particles and holes ascending.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::ci {

struct StringLevel {
  int N = 0, n = 0, k = 0;  // electrons, orbitals, level
  int32_t H = 0, P = 0;     // hole sets C(N, k), particle sets C(n-N, k)
  int32_t count = 0;        // H P strings, string id = ap + P ah
  std::vector<int16_t> occ; // count x N occupied orbitals, ascending
};

// The level's strings in id order (empty for a level with no strings).
StringLevel string_level(int N, int n, int k);

// A replacement of one string by another: target id, sign, removed orbitals
// y1 < y2 and created x1 < x2 (y2 = x2 = -1 for a single replacement).
struct Replacement {
  int32_t target;
  int16_t y1, y2, x1, x2;
  double sign;
};

// Replacements of every string of `from` that land in level `to`, as one list
// per source string (first[s] .. first[s+1]-1). singles / doubles select the kinds.
struct ReplacementList {
  std::vector<int64_t> first;   // count + 1
  std::vector<int64_t> doubles; // count: where the string's double replacements begin
  std::vector<Replacement> list;
};
ReplacementList replacements(const StringLevel& from, const StringLevel& to, bool singles, bool doubles);

// Dimensions of block (ia, ib) and the part of a determinant's position that
// each spin's string id gives: position = alpha_part + beta_part.
struct BlockShape {
  int32_t Ha = 1, Pa = 1, Hb = 1, Pb = 1;
  int64_t size = 0;
  int64_t alpha(int32_t id) const { return id % Pa + int64_t{Pa} * Pb * (id / Pa); }
  int64_t beta(int32_t id) const { return int64_t{Pa} * (id % Pb) + int64_t{Pa} * Pb * Ha * (id / Pb); }
};
BlockShape block_shape(int Na, int Nb, int n, int ia, int ib);

}  // namespace qv::ci
