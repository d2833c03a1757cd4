// Element positions of the amplitude, residual, Fock and integral arrays of
// the in-core correlated kernels: full arrays, first index fastest.
//
// Positions are formed in 64 bits: the array sizes follow from the molecule
// (Nv^4 for a virtual ladder block, Nv^3 No^3 for triples) and pass 2^31
// long before memory runs out; 32-bit offsets would wrap silently.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::amplitude {

using Index = std::int64_t;

// X(p,q) of a p-major n1 x n2 array.
constexpr Index at2(Index p, Index q, Index n1) { return p + n1 * q; }

// X(p,q,r) with dimensions (n1, n2, .).
constexpr Index at3(Index p, Index q, Index r, Index n1, Index n2) { return p + n1 * (q + n2 * r); }

// X(p,q,r,s) with dimensions (n1, n2, n3, .).
constexpr Index at4(Index p, Index q, Index r, Index s, Index n1, Index n2, Index n3) {
  return p + n1 * (q + n2 * (r + n3 * s));
}

// X(a,b,c,i,j,k) of a triples array with dimensions (n1, n2, n3, m1, m2, .).
constexpr Index at6(Index a, Index b, Index c, Index i, Index j, Index k, Index n1, Index n2, Index n3,
                    Index m1, Index m2) {
  return a + n1 * (b + n2 * (c + n3 * (i + m1 * (j + m2 * k))));
}

// X(a,b,c,d,i,j,k,l) of a quadruples array with dimensions (n1, ..., n4, m1, m2, m3, .).
constexpr Index at8(Index a, Index b, Index c, Index d, Index i, Index j, Index k, Index l, Index n1, Index n2,
                    Index n3, Index n4, Index m1, Index m2, Index m3) {
  return a + n1 * (b + n2 * (c + n3 * (d + n4 * (i + m1 * (j + m2 * (k + m3 * l))))));
}

// Sums of f over one or two index ranges from zero, the first index fastest:
// the order in which the hand-written element kernels add their terms.
template <typename F>
inline double sum1(Index n, F&& f) {
  double s = 0;
  for (Index p = 0; p < n; ++p) s += f(p);
  return s;
}

template <typename F>
inline double sum2(Index n1, Index n2, F&& f) {
  double s = 0;
  for (Index q = 0; q < n2; ++q)
    for (Index p = 0; p < n1; ++p) s += f(p, q);
  return s;
}

template <typename F>
inline double sum3(Index n1, Index n2, Index n3, F&& f) {
  double s = 0;
  for (Index r = 0; r < n3; ++r)
    for (Index q = 0; q < n2; ++q)
      for (Index p = 0; p < n1; ++p) s += f(p, q, r);
  return s;
}

// Sets z(p,q) = f(p,q), z(p,q,r,s) = f(p,q,r,s) over the extents, the first
// index fastest (z returns a reference to its element).
template <typename Z, typename F>
inline void fill2(Z&& z, Index n1, Index n2, F&& f) {
  for (Index q = 0; q < n2; ++q)
    for (Index p = 0; p < n1; ++p) z(p, q) = f(p, q);
}

template <typename Z, typename F>
inline void fill4(Z&& z, Index n1, Index n2, Index n3, Index n4, F&& f) {
  for (Index s = 0; s < n4; ++s)
    for (Index r = 0; r < n3; ++r)
      for (Index q = 0; q < n2; ++q)
        for (Index p = 0; p < n1; ++p) z(p, q, r, s) = f(p, q, r, s);
}

// Calls f(i, a, j, b, p, q) for every pair of vo compounds p = a + nv i and
// q = b + nv j with q <= p, p in ascending order: the walk over the packed
// (vo|vo) matrices of the restricted and CIS kernels.
template <typename F>
inline void for_vo_pairs(Index no, Index nv, F&& f) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      const Index p = at2(a, i, nv);
      for (Index j = 0; j <= i; ++j)
        for (Index b = 0; b < nv; ++b) {
          const Index q = at2(b, j, nv);
          if (q > p) break;
          f(i, a, j, b, p, q);
        }
    }
}

}  // namespace qv::amplitude
