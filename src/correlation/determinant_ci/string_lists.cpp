// Strings of one level by hole and particle sets (colex, holes outer), and
// their replacement lists. With the reference orbitals 0 .. N-1 and the holes
// h1 < .. < hk replaced in place by the particles, a string is (-1)^c times
// the ascending product of its orbitals, c = sum_j (N-1-h_j) - k(k-1)/2: the
// sorting parity. A replacement's sign is its sign on ascending products times
// the two strings' parities. Checked against operator strings applied to bit
// patterns in the tests.
#include "correlation/determinant_ci/string_lists.hpp"

#include <algorithm>

#include "correlation/determinant_ci/string_space.hpp"

namespace qv::ci {

namespace {

// C(x, k) from a table for x, k <= 64 (made once per process), else counted.
int64_t choose(int x, int k) {
  if (x > 64 || k > 64) return ncomb(x, k);
  static const std::vector<int64_t> table = [] {
    std::vector<int64_t> t(65 * 65, 0);
    for (int m = 0; m <= 64; ++m) {
      t[m * 65] = 1;
      for (int j = 1; j <= m; ++j) t[m * 65 + j] = t[(m - 1) * 65 + j - 1] + (j < m ? t[(m - 1) * 65 + j] : 0);
    }
    return t;
  }();
  return table[x * 65 + k];
}

int64_t rank(const int* c, int k) {
  int64_t r = 0;
  for (int j = 0; j < k; ++j) r += choose(c[j], j + 1);
  return r;
}

// Level, id and parity of an ascending occupation list.
struct Named {
  int k;
  int32_t id;
  int parity;
};

Named name(const int* occ, int N, int n) {
  int holes[64], parts[64], nh = 0, np = 0;
  int at = 0;
  for (int r = 0; r < N; ++r) {
    while (at < N && occ[at] < r) ++at;
    if (at >= N || occ[at] != r) holes[nh++] = r;
  }
  for (int j = 0; j < N; ++j)
    if (occ[j] >= N) parts[np++] = occ[j] - N;
  int c = -nh * (nh - 1) / 2;
  for (int j = 0; j < nh; ++j) c += N - 1 - holes[j];
  const int64_t P = choose(n - N, nh);
  return {nh, static_cast<int32_t>(rank(parts, np) + P * rank(holes, nh)), c & 1};
}

}  // namespace

StringLevel string_level(int N, int n, int k) {
  StringLevel s;
  s.N = N;
  s.n = n;
  s.k = k;
  s.H = ncomb(N, k);
  s.P = ncomb(n - N, k);
  s.count = k < 0 ? 0 : s.H * s.P;
  if (s.count == 0) return s;
  s.occ.resize(int64_t{s.count} * N);
  int h[64], p[64];
  for (int j = 0; j < k; ++j) h[j] = j;
  int64_t id = 0;
  do {
    for (int j = 0; j < k; ++j) p[j] = j;
    do {
      int16_t* o = s.occ.data() + id * N;
      int m = 0, hj = 0;
      for (int r = 0; r < N; ++r) {
        if (hj < k && h[hj] == r) {
          ++hj;
          continue;
        }
        o[m++] = static_cast<int16_t>(r);
      }
      for (int j = 0; j < k; ++j) o[m++] = static_cast<int16_t>(N + p[j]);
      ++id;
    } while (next_colex(p, k, n - N));
  } while (next_colex(h, k, N));
  return s;
}

ReplacementList replacements(const StringLevel& from, const StringLevel& to, bool singles, bool doubles) {
  ReplacementList r;
  r.first.assign(from.count + 1, 0);
  r.doubles.assign(from.count, 0);
  const int N = from.N, n = from.n;
  if (to.count == 0 || N == 0) return r;
  std::vector<char> in(n);
  std::vector<int> below(n + 1);  // occupied orbitals below x
  int occ[64], work[64];
  for (int32_t s = 0; s < from.count; ++s) {
    r.first[s] = static_cast<int64_t>(r.list.size());
    const int16_t* o = from.occ.data() + int64_t{s} * N;
    std::fill(in.begin(), in.end(), 0);
    for (int j = 0; j < N; ++j) {
      occ[j] = o[j];
      in[o[j]] = 1;
    }
    for (int x = 0; x < n; ++x) below[x + 1] = below[x] + in[x];
    const int parity = name(occ, N, n).parity;
    auto level_change = [N](int x) { return x < N ? 1 : 0; };  // a removed reference orbital adds a hole
    // Ascending occupation after removing ys and adding xs.
    auto build = [&](int y1, int y2, int x1, int x2) {
      int m = 0;
      for (int j = 0; j < N; ++j)
        if (occ[j] != y1 && occ[j] != y2) work[m++] = occ[j];
      work[m++] = x1;
      if (x2 >= 0) work[m++] = x2;
      std::sort(work, work + m);
    };
    if (singles)
      for (int a = 0; a < N; ++a) {
        const int y = occ[a];
        for (int x = 0; x < n; ++x) {
          if (in[x]) continue;
          if (from.k + level_change(y) - level_change(x) != to.k) continue;
          // a+(x) a(y): parity of the occupied orbitals strictly between them.
          const int lo = std::min(x, y), hi = std::max(x, y);
          const int between = below[hi] - below[lo + 1];
          build(y, -1, x, -1);
          const Named t = name(work, N, n);
          const double sign = ((between + parity + t.parity) & 1) ? -1.0 : 1.0;
          r.list.push_back({t.id, static_cast<int16_t>(y), -1, static_cast<int16_t>(x), -1, sign});
        }
      }
    r.doubles[s] = static_cast<int64_t>(r.list.size());
    if (doubles)
      for (int a = 0; a < N; ++a)
        for (int b = a + 1; b < N; ++b) {
          const int y1 = occ[a], y2 = occ[b];
          for (int x1 = 0; x1 < n; ++x1) {
            if (in[x1]) continue;
            for (int x2 = x1 + 1; x2 < n; ++x2) {
              if (in[x2]) continue;
              if (from.k + level_change(y1) + level_change(y2) - level_change(x1) - level_change(x2) != to.k)
                continue;
              // a+(x1) a+(x2) a(y2) a(y1) on the ascending product.
              int c = below[y1];                           // a(y1)
              c += below[y2] - 1;                          // a(y2): y1 < y2 is gone
              const int rest2 = below[x2] - (y1 < x2) - (y2 < x2);  // a+(x2) over what remains
              c += rest2;
              const int rest1 = below[x1] - (y1 < x1) - (y2 < x1);  // a+(x1): x2 > x1 lies above
              c += rest1;
              build(y1, y2, x1, x2);
              const Named t = name(work, N, n);
              const double sign = ((c + parity + t.parity) & 1) ? -1.0 : 1.0;
              r.list.push_back({t.id, static_cast<int16_t>(y1), static_cast<int16_t>(y2), static_cast<int16_t>(x1),
                                static_cast<int16_t>(x2), sign});
            }
          }
        }
  }
  r.first[from.count] = static_cast<int64_t>(r.list.size());
  return r;
}

BlockShape block_shape(int Na, int Nb, int n, int ia, int ib) {
  BlockShape b;
  b.Ha = ncomb(Na, ia);
  b.Pa = ncomb(n - Na, ia);
  b.Hb = ncomb(Nb, ib);
  b.Pb = ncomb(n - Nb, ib);
  b.size = (ia < 0 || ib < 0) ? 0 : int64_t{b.Ha} * b.Pa * b.Hb * b.Pb;
  return b;
}

}  // namespace qv::ci
