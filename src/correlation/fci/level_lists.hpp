// Hole and particle lists of the level layout's strings and what the block
// kernels do with them: colex ranks from one binomial table, insertion and
// removal with the positions that give the signs, the subsets of one level
// in rank order, the block index and the packed integrals. File-local to the
// block kernels of correlation/fci.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::fci::lvl {

// Strings of the explicit route never reach this level (n/2 of 64 orbitals).
inline constexpr int kMaxLevel = 32;

struct List {
  int len = 0;
  int x[kMaxLevel + 2] = {};
};

// C(x, r) for 0 <= r <= R, 0 <= x < L from binom's table (row r-1 holds C(x, r)).
struct Choose {
  int L = 1, R = 0;
  std::vector<int32_t> t;
  Choose(int cols, int rows) : L(cols), R(rows), t(static_cast<size_t>(cols) * (rows > 0 ? rows : 1)) {
    if (rows > kMaxLevel) stopf(" active-space strings of level %d: the explicit level route holds %d at most", rows, kMaxLevel);
    binom(t.data(), cols, rows > 0 ? rows : 1);
  }
  int64_t operator()(int x, int r) const { return r == 0 ? 1 : (x < r ? 0 : t[static_cast<size_t>(r - 1) * L + x]); }
  int64_t count(int m, int k) const { return k < 0 || m < k ? 0 : (k == 0 ? 1 : (*this)(m, k)); }
  int64_t rank(const List& a) const {
    int64_t s = 0;
    for (int j = 0; j < a.len; ++j) s += (*this)(a.x[j], j + 1);
    return s;
  }
};

// Entries of a below x.
inline int below(const List& a, int x) {
  int c = 0;
  while (c < a.len && a.x[c] < x) ++c;
  return c;
}
inline bool has(const List& a, int x) {
  for (int j = 0; j < a.len; ++j)
    if (a.x[j] == x) return true;
  return false;
}
// a without its entry at c.
inline List removed(const List& a, int c) {
  List b;
  b.len = a.len - 1;
  for (int j = 0, k = 0; j < a.len; ++j)
    if (j != c) b.x[k++] = a.x[j];
  return b;
}
// a with y inserted in ascending place (y not in a).
inline List inserted(const List& a, int y) {
  List b;
  b.len = a.len + 1;
  const int p = below(a, y);
  for (int j = 0; j < p; ++j) b.x[j] = a.x[j];
  b.x[p] = y;
  for (int j = p; j < a.len; ++j) b.x[j + 1] = a.x[j];
  return b;
}
inline double parity(int k) { return (k & 1) ? -1.0 : 1.0; }

// The k-subsets of 0 .. m-1 in colex (rank) order.
struct Subsets {
  int k = 0;
  int64_t count = 0;
  std::vector<int16_t> v;
  List get(int64_t i) const {
    List a;
    a.len = k;
    for (int j = 0; j < k; ++j) a.x[j] = v[static_cast<size_t>(i * k + j)];
    return a;
  }
};
inline Subsets subsets(int m, int k) {
  Subsets s;
  s.k = k;
  if (k < 0 || k > m) return s;
  List a;
  a.len = k;
  for (int j = 0; j < k; ++j) a.x[j] = j;
  for (;;) {
    ++s.count;
    for (int j = 0; j < k; ++j) s.v.push_back(static_cast<int16_t>(a.x[j]));
    if (k == 0 || a.x[0] == m - k) break;
    int j = 0;
    while (j + 1 < k && a.x[j] + 1 >= a.x[j + 1]) ++j;
    ++a.x[j];
    for (int t = 0; t < j; ++t) a.x[t] = t;
  }
  return s;
}

// Counts of a block (ia, ib) and the index of a determinant in it:
// ((hb NHa + ha) NPb + pb) NPa + pa.
struct Shape {
  int64_t NHa = 0, NPa = 0, NHb = 0, NPb = 0;
  int64_t size() const { return NHa * NPa * NHb * NPb; }
  int64_t at(int64_t hb, int64_t ha, int64_t pb, int64_t pa) const { return ((hb * NHa + ha) * NPb + pb) * NPa + pa; }
};
inline Shape shape(const Choose& C, int Na, int Nb, int n, int ia, int ib) {
  return {C.count(Na, ia), C.count(n - Na, ia), C.count(Nb, ib), C.count(n - Nb, ib)};
}

// (pq|rs) over packed pairs of pairs.
struct Integrals {
  const double* V;
  double operator()(int p, int q, int r, int s) const { return V[packed_index(packed_index(p, q), packed_index(r, s))]; }
};
// F(p, q) of a packed triangle.
struct Fock {
  const double* F;
  double operator()(int p, int q) const { return F[packed_index(p, q)]; }
};

// The frame every block kernel shares: on the master the caller's arrays, on
// the other processes private copies of the buffer and of the inputs (one
// arena block, given back by the destructor); the inputs are broadcast from
// the master and the buffer cleared.
class Frame {
 public:
  Frame(double* buffer, int64_t size, const double* const* inputs, const int64_t* lengths, int ninputs);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  double* out;
  const double* in[3] = {nullptr, nullptr, nullptr};
  // The '+' sum of the buffer onto the master.
  void reduce() const;

 private:
  double* own_ = nullptr;
  int64_t size_;
};

inline bool owned(int64_t item) { return static_cast<uint64_t>(item) % static_cast<uint64_t>(Nproc) == static_cast<uint64_t>(Iproc); }

}  // namespace qv::fci::lvl

namespace qv::fci::lvl {

// One replacement in a list of values below bound: the entry x at c leaves,
// y (any value not in the rest, x included) enters at position p of the new
// list; sign (-1)^(c+p), rank of the new list.
struct Move {
  int x, y;
  double s;
  int64_t rank;
};
inline std::vector<Move> single_moves(const List& a, int bound, const Choose& C) {
  std::vector<Move> m;
  for (int c = 0; c < a.len; ++c) {
    const List b = removed(a, c);
    for (int p = 0; p <= b.len; ++p) {
      const int lo = p == 0 ? -1 : b.x[p - 1], hi = p == b.len ? bound : b.x[p];
      for (int y = lo + 1; y < hi; ++y) {
        List t = b;
        t.len = b.len + 1;
        for (int j = b.len; j > p; --j) t.x[j] = b.x[j - 1];
        t.x[p] = y;
        m.push_back({a.x[c], y, parity(c + p), C.rank(t)});
      }
    }
  }
  return m;
}
// Two replacements: x1 < x2 at c1 < c2 leave, y1 < y2 (the leaving values
// allowed) enter at q1 < q2; sign (-1)^(c1+c2+q1+q2).
struct PairMove {
  int x1, x2, y1, y2;
  double s;
  int64_t rank;
};
inline std::vector<PairMove> pair_moves(const List& a, int bound, const Choose& C) {
  std::vector<PairMove> m;
  for (int c2 = 1; c2 < a.len; ++c2)
    for (int c1 = 0; c1 < c2; ++c1) {
      const List b = removed(removed(a, c2), c1);
      for (int y1 = 0; y1 < bound; ++y1) {
        if (has(b, y1)) continue;
        const List t1 = inserted(b, y1);
        for (int y2 = y1 + 1; y2 < bound; ++y2) {
          if (has(b, y2)) continue;
          const List t = inserted(t1, y2);
          const int q1 = below(t, y1), q2 = below(t, y2);
          m.push_back({a.x[c1], a.x[c2], y1, y2, parity(c1 + c2 + q1 + q2), C.rank(t)});
        }
      }
    }
  return m;
}

}  // namespace qv::fci::lvl
