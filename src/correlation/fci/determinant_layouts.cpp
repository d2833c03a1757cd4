// Complete and level-truncated determinant layouts of an active space. A
// string of the level layout is the reference list 0 .. N-1 with its j-th
// hole replaced in place by its j-th particle; sorting that list takes
// c = sum_j (N-1-h_j) - k(k-1)/2 transpositions (each particle passes the
// unreplaced orbitals after its slot), so the level determinant is (-1)^c
// times the ascending product, one factor per spin. Checked in the tests
// by the two Hamiltonians, which agree under this map.
#include "correlation/fci/determinant_layouts.hpp"

#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"

namespace qv {

FullDetSpace full_det_space(int Na, int Nb, int n) {
  FullDetSpace s;
  s.NA = ncomb(n, Na);
  s.NB = ncomb(n, Nb);
  s.NE = int64_t{s.NA} * s.NB;
  return s;
}

namespace {

// Complete-layout rank and sorting parity of every string of one spin at
// level k, in the level layout's string order (holes outer, particles inner).
void level_strings(int N, int n, int k, std::vector<int64_t>* rank, std::vector<int>* parity) {
  rank->clear();
  parity->clear();
  if (k > N || k > n - N) return;
  std::vector<int> h(k), p(k);
  for (int j = 0; j < k; ++j) h[j] = j;
  do {
    for (int j = 0; j < k; ++j) p[j] = j;
    do {
      std::vector<int> occ;
      int hj = 0;
      for (int r = 0; r < N; ++r) {
        if (hj < k && h[hj] == r) {
          ++hj;
          continue;
        }
        occ.push_back(r);
      }
      for (int j = 0; j < k; ++j) occ.push_back(N + p[j]);
      int64_t r = 0;
      for (int j = 0; j < N; ++j) r += ncomb(occ[j], j + 1);
      int c = -k * (k - 1) / 2;
      for (int j = 0; j < k; ++j) c += N - 1 - h[j];
      rank->push_back(r);
      parity->push_back(c & 1);
    } while (next_colex(p.data(), k, n - N));
  } while (next_colex(h.data(), k, N));
}

}  // namespace

void level_to_full(int64_t* index, double* sign, int Na, int Nb, int n, int K) {
  const FullDetSpace f = full_det_space(Na, Nb, n);
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  std::vector<int64_t> ra, rb;
  std::vector<int> pa, pb;
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      if (!t.size(ia, ib)) continue;
      level_strings(Na, n, ia, &ra, &pa);
      level_strings(Nb, n, ib, &rb, &pb);
      const int32_t Ha = ncomb(Na, ia), Pa = ncomb(n - Na, ia), Hb = ncomb(Nb, ib), Pb = ncomb(n - Nb, ib);
      int64_t at = t.at(ia, ib);
      for (int32_t bh = 0; bh < Hb; ++bh)
        for (int32_t ah = 0; ah < Ha; ++ah)
          for (int32_t bp = 0; bp < Pb; ++bp)
            for (int32_t ap = 0; ap < Pa; ++ap, ++at) {
              const int64_t a = ap + int64_t{Pa} * ah, b = bp + int64_t{Pb} * bh;
              index[at] = f.index(ra[a], rb[b]);
              sign[at] = ((pa[a] + pb[b]) & 1) ? -1.0 : 1.0;
            }
    }
  arena_free(t.base);
}

void level_flip(int64_t* partner, int Ne, int n, int K) {
  const CiBlockTable t = ciNT(Ne, Ne, n, K);
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      if (!t.size(ia, ib)) continue;
      // Block (ia, ib) holds (beta holes, alpha holes, beta particles, alpha
      // particles), outer to inner; the partner's strings are swapped, in
      // block (ib, ia).
      const int64_t Ha = ncomb(Ne, ia), Pa = ncomb(n - Ne, ia), Hb = ncomb(Ne, ib), Pb = ncomb(n - Ne, ib);
      const int64_t to = t.at(ib, ia);
      int64_t at = t.at(ia, ib);
      for (int64_t bh = 0; bh < Hb; ++bh)
        for (int64_t ah = 0; ah < Ha; ++ah)
          for (int64_t bp = 0; bp < Pb; ++bp)
            for (int64_t ap = 0; ap < Pa; ++ap, ++at) partner[at] = to + ((ah * Hb + bh) * Pa + ap) * Pb + bp;
    }
  arena_free(t.base);
}

}  // namespace qv
