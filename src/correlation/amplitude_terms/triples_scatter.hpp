// The signed copies of an antisymmetric spin-orbital triples element: the six
// permutations of three indices with their parities, the identity first, and
// the scatter of one canonical value onto its 36 positions.
#pragma once
#include <array>

#include "correlation/amplitude_terms/amplitude_layout.hpp"

namespace qv::amplitude {

struct Permutation3 {
  std::array<int, 3> to;  // position n of the permuted tuple takes index to[n]
  int sign;
};

// Lexicographic order of the images, so the identity comes first; the sign
// is the parity of the inversion count.
constexpr std::array<Permutation3, 6> permutations3() {
  std::array<Permutation3, 6> out{};
  int n = 0;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) {
        if (x == y || y == z || x == z) continue;
        const int inversions = (x > y) + (x > z) + (y > z);
        out[n++] = {{x, y, z}, inversions % 2 == 0 ? 1 : -1};
      }
  return out;
}

inline constexpr std::array<Permutation3, 6> kPermutations3 = permutations3();

// T(P(v), Q(o)) = sign(P) sign(Q) x for the 36 permutation pairs, the
// canonical position (both identities) first. n is the virtual count, m the
// occupied count.
inline void scatter_triples(double* T, const std::array<Index, 3>& v, const std::array<Index, 3>& o,
                            double x, Index n, Index m) {
  for (const Permutation3& q : kPermutations3)
    for (const Permutation3& p : kPermutations3) {
      const double y = p.sign * q.sign > 0 ? x : -x;
      T[at6(v[p.to[0]], v[p.to[1]], v[p.to[2]], o[q.to[0]], o[q.to[1]], o[q.to[2]], n, n, n, m, m)] = y;
    }
}

}  // namespace qv::amplitude
