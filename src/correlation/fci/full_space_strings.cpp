// Strings of the complete layout with their single and double replacement
// lists. Operators act right to left: a(q) takes the sign of the occupied
// orbitals below q, a+(p) that of the occupied ones below p in the string
// left after the annihilations.
#include "correlation/fci/full_space_strings.hpp"

#include <algorithm>

#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::fci {

// Adds C(orbital, j) for the j-th occupied orbital counted from 1, lowest first. Orbitals 1 and 3
// give C(1,1) + C(3,2) = 1 + 3 = 4, the fifth two-bit pattern after 0011, 0101, 0110 and 1001. The
// empty pattern has rank 0.
int64_t string_rank(uint64_t mask) {
  int64_t r = 0;
  int j = 0;
  for (uint64_t m = mask; m; m &= m - 1) r += kBinomials64.c[__builtin_ctzll(m)][++j];
  return r;
}

SpinStrings spin_strings(int ne, int n, bool with_doubles) {
  SpinStrings s;
  s.n = n;
  s.ne = ne;
  s.count = ncomb(n, ne);
  // Gosper's successor walks the patterns of ne bits in increasing order.
  uint64_t m = ne == 0 ? 0 : (uint64_t{1} << ne) - 1;
  // The walk follows rank order, so mask[r] is the pattern whose string_rank is r; the target
  // ranks in the lists index this same order.
  for (int32_t r = 0; r < s.count; ++r) {
    s.mask.push_back(m);
    // The empty string is the only one for ne = 0, and its lowest bit would be a zero divisor
    // below.
    if (m == 0) break;
    const uint64_t low = m & (~m + 1), ripple = m + low;
    // From 0110: low = 2, ripple = 8, the changed bits 1110 shifted and divided give 1, so the
    // next pattern is 1001.
    m = ripple | (((m ^ ripple) >> 2) / low);
  }
  s.single_at.assign(s.count + 1, 0);
  s.double_at.assign(s.count + 1, 0);
  for (int32_t r = 0; r < s.count; ++r) {
    const uint64_t x = s.mask[r];
    for (int q = 0; q < n; ++q) {
      if (!(x >> q & 1)) continue;
      const uint64_t y = x ^ (uint64_t{1} << q);
      const double sq = parity_below(x, q);
      for (int p = 0; p < n; ++p) {
        // Tested on y, where q is already empty, so p = q passes and gives the string itself with
        // sign +1.
        if (y >> p & 1) continue;
        const uint64_t z = y | (uint64_t{1} << p);
        s.singles.push_back({static_cast<int32_t>(string_rank(z)), static_cast<int16_t>(p), static_cast<int16_t>(q),
                             sq * parity_below(y, p)});
      }
    }
    s.single_at[r + 1] = static_cast<int64_t>(s.singles.size());
    // Without doubles the offsets still get written, all zero, so each string's range is empty.
    if (with_doubles)
      for (int b = 1; b < n; ++b) {
        if (!(x >> b & 1)) continue;
        const uint64_t x1 = x ^ (uint64_t{1} << b);
        const double sb = parity_below(x, b);
        for (int a = 0; a < b; ++a) {
          if (!(x1 >> a & 1)) continue;
          const uint64_t x2 = x1 ^ (uint64_t{1} << a);
          const double sab = sb * parity_below(x1, a);
          // Runs over the orbitals empty in x2, a and b among them, so the list also holds
          // replacements that move one electron or none.
          for (int d = 0; d < n; ++d) {
            if (x2 >> d & 1) continue;
            const uint64_t x3 = x2 | (uint64_t{1} << d);
            const double sabd = sab * parity_below(x2, d);
            for (int c = d + 1; c < n; ++c) {
              if (x3 >> c & 1) continue;
              s.doubles.push_back({static_cast<int32_t>(string_rank(x3 | (uint64_t{1} << c))), static_cast<int16_t>(c),
                                   static_cast<int16_t>(d), static_cast<int16_t>(a), static_cast<int16_t>(b),
                                   sabd * parity_below(x3, c)});
            }
          }
        }
      }
    s.double_at[r + 1] = static_cast<int64_t>(s.doubles.size());
  }
  return s;
}

std::vector<double> transposed(const double* x, int64_t rows, int64_t cols) {
  std::vector<double> t(rows * cols);
  // Tiles of 32 x 32 keep both the row reads and the strided writes within cache.
  constexpr int64_t b = 32;
  for (int64_t i0 = 0; i0 < rows; i0 += b)
    for (int64_t j0 = 0; j0 < cols; j0 += b)
      for (int64_t i = i0; i < std::min(rows, i0 + b); ++i)
        for (int64_t j = j0; j < std::min(cols, j0 + b); ++j) t[j * rows + i] = x[i * cols + j];
  return t;
}

Additions string_additions(int ne, int n, int k) {
  Additions A;
  const int m = ne - k;
  // Leaves count and per at 0, so loops over the strings K do nothing.
  if (m < 0 || ne > n) return A;
  A.count = ncomb(n, m);
  A.per = k == 1 ? n - m : (n - m) * (n - m - 1) / 2;
  const int64_t size = int64_t{A.count} * A.per;
  A.to.reserve(size);
  A.hi.reserve(size);
  A.lo.reserve(size);
  A.sign.reserve(size);
  uint64_t x = m == 0 ? 0 : (uint64_t{1} << m) - 1;
  for (int32_t r = 0; r < A.count; ++r) {
    // For k = 1, lo = -1 stands for no second orbital: hi then starts at 0 and the break below
    // ends the loop after one pass.
    for (int lo = k == 1 ? -1 : 0; lo < n; ++lo) {
      if (lo >= 0 && (x >> lo & 1)) continue;
      const uint64_t y = lo >= 0 ? x | (uint64_t{1} << lo) : x;
      const double s = lo >= 0 ? parity_below(x, lo) : 1.0;
      // Each string adds exactly per entries, which the K per + e indexing relies on. With ne = 3,
      // n = 6, k = 2 a string has one electron and 5 * 4 / 2 = 10 pairs.
      for (int hi = lo + 1; hi < n; ++hi) {
        if (y >> hi & 1) continue;
        const uint64_t z = y | (uint64_t{1} << hi);
        A.to.push_back(static_cast<int32_t>(string_rank(z)));
        A.hi.push_back(static_cast<int16_t>(hi));
        A.lo.push_back(static_cast<int16_t>(lo));
        A.sign.push_back(s * parity_below(y, hi));
      }
      if (k == 1) break;
    }
    // Comes after the additions, so the empty string keeps its own entries.
    if (x == 0) break;
    const uint64_t low = x & (~x + 1), ripple = x + low;
    x = ripple | (((x ^ ripple) >> 2) / low);
  }
  return A;
}

// Expands the packed symmetry into n^4 doubles, so inner loops can index directly; packed_index
// has to take its two arguments in either order.
std::vector<double> full_two_electron(const double* V, int n) {
  const int64_t n1 = n;
  std::vector<double> v(n1 * n1 * n1 * n1);
  for (int64_t p = 0; p < n1; ++p)
    for (int64_t q = 0; q < n1; ++q)
      for (int64_t r = 0; r < n1; ++r)
        for (int64_t s = 0; s < n1; ++s) v[((p * n1 + q) * n1 + r) * n1 + s] = V[packed_index(packed_index(p, q), packed_index(r, s))];
  return v;
}

std::vector<double> full_one_electron(const double* h, int n) {
  std::vector<double> f(int64_t{n} * n);
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q) f[p * n + q] = h[packed_index(p, q)];
  return f;
}

}  // namespace qv::fci
