// The signed copies of an antisymmetric spin-orbital triples or quadruples
// element: one canonical value (indices ascending within each class) written
// on its 36 or 576 positions with the product of the two permutation
// parities, the canonical position first. Negated copies flip the sign bit.
#pragma once
#include <array>
#include <vector>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/gen/permutation_tables.hpp"

namespace qv::amplitude {

// T(P(v), Q(o)) = sign(P) sign(Q) x; n virtual, m occupied.
inline void scatter_triples(double* T, const std::array<Index, 3>& v, const std::array<Index, 3>& o, double x,
                            Index n, Index m) {
  for (const Permutation3& q : kPermutations3)
    for (const Permutation3& p : kPermutations3) {
      const double y = p.sign * q.sign > 0 ? x : -x;
      T[at6(v[p.to[0]], v[p.to[1]], v[p.to[2]], o[q.to[0]], o[q.to[1]], o[q.to[2]], n, n, n, m, m)] = y;
    }
}

// f(a, b, c, i, j, k) for every canonical triple (a <= b <= c, i <= j <= k,
// repeats included), a fastest and k slowest; n virtual, m occupied.
template <class F>
inline void for_canonical_triples(Index n, Index m, F&& f) {
  for (Index k = 0; k < m; ++k)
    for (Index j = 0; j <= k; ++j)
      for (Index i = 0; i <= j; ++i)
        for (Index c = 0; c < n; ++c)
          for (Index b = 0; b <= c; ++b)
            for (Index a = 0; a <= b; ++a) f(a, b, c, i, j, k);
}

// f(a, b, c, i, j, k) for every canonical triple with distinct indices
// (a < b < c, i < j < k), a fastest and k slowest; n virtual, m occupied.
template <class F>
inline void for_distinct_triples(Index n, Index m, F&& f) {
  for (Index k = 0; k < m; ++k)
    for (Index j = 0; j < k; ++j)
      for (Index i = 0; i < j; ++i)
        for (Index c = 0; c < n; ++c)
          for (Index b = 0; b < c; ++b)
            for (Index a = 0; a < b; ++a) f(a, b, c, i, j, k);
}

// X(a,b,c,d,i,j,k,l) of a quadruples array.
constexpr Index at8(const std::array<Index, 4>& v, const std::array<Index, 4>& o, Index n, Index m) {
  return v[0] + n * (v[1] + n * (v[2] + n * (v[3] + n * (o[0] + m * (o[1] + m * (o[2] + m * o[3]))))));
}

inline void scatter_quadruples(double* T, const std::array<Index, 4>& v, const std::array<Index, 4>& o, double x,
                               Index n, Index m) {
  for (const Permutation4& q : kPermutations4)
    for (const Permutation4& p : kPermutations4) {
      const double y = p.sign * q.sign > 0 ? x : -x;
      T[at8({v[p.to[0]], v[p.to[1]], v[p.to[2]], v[p.to[3]]}, {o[q.to[0]], o[q.to[1]], o[q.to[2]], o[q.to[3]]}, n, m)] =
          y;
    }
}

// f(v, o) for every canonical quadruple with distinct indices (a < b < c < d,
// i < j < k < l), in the kernels' loop order; n virtual, m occupied.
template <class F>
void for_distinct_quadruples(Index n, Index m, F&& f) {
  for (Index l = 0; l < m; ++l)
    for (Index k = 0; k < l; ++k)
      for (Index j = 0; j < k; ++j)
        for (Index i = 0; i < j; ++i)
          for (Index d = 0; d < n; ++d)
            for (Index c = 0; c < d; ++c)
              for (Index b = 0; b < c; ++b)
                for (Index a = 0; a < b; ++a) f(std::array<Index, 4>{a, b, c, d}, std::array<Index, 4>{i, j, k, l});
}

// Writes x_s (s counting the distinct quadruples in for_distinct_quadruples'
// order) on their 576 signed positions each and zero on every element with a
// repeated index: the whole array, in one sweep and the disjoint scatters,
// rather than scattering the many tuples that repeat an index.
inline void fill_quadruples(double* T, const double* x, Index n, Index m) {
  const Index all = n * n * n * n * m * m * m * m;
  for (Index e = 0; e < all; ++e) T[e] = 0.0;
  Index s = 0;
  for_distinct_quadruples(n, m, [&](const std::array<Index, 4>& v, const std::array<Index, 4>& o) {
    scatter_quadruples(T, v, o, x[s++], n, m);
  });
}

// fill_quadruples from T's own distinct canonical elements: each written on
// its 576 signed positions, every element with a repeated index zero.
inline void spread_quadruples(double* T, Index n, Index m) {
  std::vector<double> x;
  for_distinct_quadruples(n, m, [&](const std::array<Index, 4>& v, const std::array<Index, 4>& o) {
    x.push_back(T[at8(v, o, n, m)]);
  });
  fill_quadruples(T, x.data(), n, m);
}

}  // namespace qv::amplitude
