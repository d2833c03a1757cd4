// Storage of the spin-orbital 3h2p and 4h3p ionised levels inside this
// folder: X3(a,b;i,j,k) at a + Nv (b + Nv (i + No (j + No k))) and
// X4(a,b,c;i,j,k,l) at a + Nv (b + Nv (c + Nv (i + No (j + No (k + No l))))),
// antisymmetric in their particles and in their holes and stored whole. An
// element is formed once at its canonical indices (particles and holes
// non-decreasing) and written to all its signed images (12 and 144), zero
// where two particles or two holes coincide.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::ionised {

struct Level3 {
  int64_t o, v;
  int64_t at(int a, int b, int i, int j, int k) const { return a + v * (b + v * (i + o * (j + o * k))); }
};

inline int64_t x2(int a, int i, int j, int No, int Nv) { return a + int64_t{Nv} * (i + int64_t{No} * j); }

// x at the canonical (a,b;i,j,k) and its eleven images: the sign of the
// particle swap times that of the hole permutation.
inline void scatter3(double* R3, const Level3& L, int a, int b, int i, int j, int k, double x) {
  if (a == b || i == j || j == k) x = 0.0;
  const int64_t h[6][3] = {{i, j, k}, {j, k, i}, {k, i, j}, {j, i, k}, {i, k, j}, {k, j, i}};
  const int64_t v = L.v, o = L.o, ab = a + v * b, ba = b + v * a;
  for (int p = 0; p < 6; ++p) {
    const double s = p < 3 ? x : -x;
    const int64_t hole = v * v * (h[p][0] + o * (h[p][1] + o * h[p][2]));
    R3[ab + hole] = s;
    R3[ba + hole] = -s;
  }
}

// The distinct level-3 elements (a < b, i < j < k) in their stored order:
// the order of the accumulators' passes and of the packed vectors.
template <class F>
void each_distinct3(int No, int Nv, F f) {
  for (int k = 0; k < No; ++k)
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < j; ++i)
        for (int b = 0; b < Nv; ++b)
          for (int a = 0; a < b; ++a) f(a, b, i, j, k);
}

// Every canonical element of a level-3 accumulator: `f` adds its terms to
// the old value in their order. The block is the distinct elements' images
// and zero elsewhere: they are formed first (an element with a repeated
// index is zero whatever its terms, more than half of them for HCN's
// CISDT(I)), then the block is cleared and they are scattered.
template <class F>
void each_canonical(double* R3, const Level3& L, int No, int Nv, F f) {
  std::vector<double> x;
  each_distinct3(No, Nv, [&](int a, int b, int i, int j, int k) { x.push_back(f(R3[L.at(a, b, i, j, k)], a, b, i, j, k)); });
  std::fill(R3, R3 + L.v * L.v * L.o * L.o * L.o, 0.0);
  size_t at = 0;
  each_distinct3(No, Nv, [&](int a, int b, int i, int j, int k) { scatter3(R3, L, a, b, i, j, k, x[at++]); });
}

struct Level4 {
  int64_t o, v;
  int64_t at(int a, int b, int c, int i, int j, int k, int l) const {
    return a + v * (b + v * (c + v * (i + o * (j + o * (k + o * l)))));
  }
};

// The permutations of three and of four places with their parities.
struct Permutation4 {
  int p[4];
  bool odd;
};
inline constexpr Permutation4 kPerm3[6] = {{{0, 1, 2, 3}, false}, {{1, 2, 0, 3}, false}, {{2, 0, 1, 3}, false},
                                           {{1, 0, 2, 3}, true},  {{0, 2, 1, 3}, true},  {{2, 1, 0, 3}, true}};
inline constexpr Permutation4 kPerm4[24] = {
    {{0, 1, 2, 3}, false}, {{0, 1, 3, 2}, true},  {{0, 2, 1, 3}, true},  {{0, 2, 3, 1}, false},
    {{0, 3, 1, 2}, false}, {{0, 3, 2, 1}, true},  {{1, 0, 2, 3}, true},  {{1, 0, 3, 2}, false},
    {{1, 2, 0, 3}, false}, {{1, 2, 3, 0}, true},  {{1, 3, 0, 2}, true},  {{1, 3, 2, 0}, false},
    {{2, 0, 1, 3}, false}, {{2, 0, 3, 1}, true},  {{2, 1, 0, 3}, true},  {{2, 1, 3, 0}, false},
    {{2, 3, 0, 1}, false}, {{2, 3, 1, 0}, true},  {{3, 0, 1, 2}, true},  {{3, 0, 2, 1}, false},
    {{3, 1, 0, 2}, false}, {{3, 1, 2, 0}, true},  {{3, 2, 0, 1}, true},  {{3, 2, 1, 0}, false}};

// x at the canonical (a,b,c;i,j,k,l) and its 143 images, signed by the
// parities of the particle and the hole permutations.
// The offset of an image is its particles' part plus its holes' part: six
// and 24 of them, summed, in place of 144 offsets formed whole.
inline void scatter4(double* R4, const Level4& L, int a, int b, int c, int i, int j, int k, int l, double x) {
  if (a == b || b == c || i == j || j == k || k == l) x = 0.0;
  const int64_t P[3] = {a, b, c}, H[4] = {i, j, k, l}, v = L.v, o = L.o, vvv = v * v * v;
  int64_t hole[24];
  for (int t = 0; t < 24; ++t) {
    const int* h = kPerm4[t].p;
    hole[t] = vvv * (H[h[0]] + o * (H[h[1]] + o * (H[h[2]] + o * H[h[3]])));
  }
  for (const Permutation4& q : kPerm3) {
    const int64_t part = P[q.p[0]] + v * (P[q.p[1]] + v * P[q.p[2]]);
    for (int t = 0; t < 24; ++t) R4[part + hole[t]] = q.odd != kPerm4[t].odd ? -x : x;
  }
}

// The distinct level-4 elements (a < b < c, i < j < k < l) in their stored order.
template <class F>
void each_distinct4(int No, int Nv, F f) {
  for (int l = 0; l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i)
          for (int c = 0; c < Nv; ++c)
            for (int b = 0; b < c; ++b)
              for (int a = 0; a < b; ++a) f(a, b, c, i, j, k, l);
}

// Every canonical element of a level-4 accumulator, as each_canonical. The
// block is its distinct elements' images and zero elsewhere: they are
// formed first, then the block is cleared and they are scattered (writing
// the 144 zero images of every element with a repeated index took nine
// tenths of LiH's CISDTQ(I)).
template <class F>
void each_canonical4(double* R4, const Level4& L, int No, int Nv, F f) {
  std::vector<double> x;
  each_distinct4(No, Nv, [&](int a, int b, int c, int i, int j, int k, int l) {
    x.push_back(f(R4[L.at(a, b, c, i, j, k, l)], a, b, c, i, j, k, l));
  });
  std::fill(R4, R4 + L.v * L.v * L.v * L.o * L.o * L.o * L.o, 0.0);
  size_t at = 0;
  each_distinct4(No, Nv, [&](int a, int b, int c, int i, int j, int k, int l) {
    scatter4(R4, L, a, b, c, i, j, k, l, x[at++]);
  });
}

// The packed level-4 block: the distinct elements alone, in the order of
// each_distinct4, so that (a<b<c;i<j<k<l) lies at its particles' rank
// a + C(b,2) + C(c,3) plus C(Nv,3) times its holes' rank i + C(j,2) +
// C(k,3) + C(l,4). An element at any index order reads as its canonical
// one signed by the parities of the two sorts, zero where an index
// repeats: the value the block stored whole holds there. Both parts come
// from tables over every index order (Nv^3 and No^4 entries), so a read
// costs about what one of the whole block does.
class Packed4 {
 public:
  // Each distinct set written at its every order (its rank and the
  // permutation's parity), the rest left zero: sorting every index order
  // and ranking it by binomials took a sixth of the NO doublet's CISDTQ(I).
  Packed4(int No, int Nv) : o_(No), v_(Nv), prank_(v_ * v_ * v_), hrank_(o_ * o_ * o_ * o_) {
    psign_.resize(prank_.size());
    hsign_.resize(hrank_.size());
    int64_t rank = 0;
    for (int c = 0; c < Nv; ++c)
      for (int b = 0; b < c; ++b)
        for (int a = 0; a < b; ++a, ++rank) {
          const int q[3] = {a, b, c};
          for (const Permutation4& t : kPerm3) {
            const int64_t at = q[t.p[0]] + v_ * (q[t.p[1]] + v_ * q[t.p[2]]);
            prank_[at] = rank;
            psign_[at] = static_cast<signed char>(t.odd ? -1 : 1);
          }
        }
    nv3_ = rank;
    rank = 0;
    for (int l = 0; l < No; ++l)
      for (int k = 0; k < l; ++k)
        for (int j = 0; j < k; ++j)
          for (int i = 0; i < j; ++i, ++rank) {
            const int h[4] = {i, j, k, l};
            for (const Permutation4& t : kPerm4) {
              const int64_t at = h[t.p[0]] + o_ * (h[t.p[1]] + o_ * (h[t.p[2]] + o_ * h[t.p[3]]));
              hrank_[at] = static_cast<int32_t>(rank);
              hsign_[at] = static_cast<signed char>(t.odd ? -1 : 1);
            }
          }
  }
  double operator()(const double* P4, int a, int b, int c, int i, int j, int k, int l) const {
    const int64_t p = a + v_ * (b + v_ * c), h = i + o_ * (j + o_ * (k + o_ * l));
    return static_cast<double>(psign_[p] * hsign_[h]) * P4[prank_[p] + nv3_ * hrank_[h]];
  }
  // The holes' part alone: the rank of (i,j,k,l) sorted, and the parity of
  // the sort as +-1 (0 where two coincide).
  int64_t hole_rank(int i, int j, int k, int l) const { return hrank_[i + o_ * (j + o_ * (k + o_ * l))]; }
  int hole_sign(int i, int j, int k, int l) const { return hsign_[i + o_ * (j + o_ * (k + o_ * l))]; }

 private:
  int64_t o_, v_, nv3_ = 0;
  std::vector<int64_t> prank_;
  std::vector<int32_t> hrank_;
  std::vector<signed char> psign_, hsign_;
};

// Every distinct element of a packed level-4 accumulator, in place: `f`
// adds its terms to the old value in their order, as each_canonical4 does
// over the block stored whole.
template <class F>
void each_packed4(double* P4, int No, int Nv, F f) {
  int64_t at = 0;
  each_distinct4(No, Nv, [&](int a, int b, int c, int i, int j, int k, int l) {
    P4[at] = f(P4[at], a, b, c, i, j, k, l);
    ++at;
  });
}

}  // namespace qv::ionised
