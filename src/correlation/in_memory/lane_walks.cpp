// The in-memory CI's same-level walks four particle strings at a time (lane_walks.hpp).
#include "correlation/in_memory/lane_walks.hpp"

#include <cstdint>
#include <vector>

#include "correlation/in_memory/string_lists.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

// y[0 .. 4 Q) += v x[0 .. 4 Q) over the hole changes h0 .. h1 - 1 of one
// string, the run held in registers: each element adds its terms in the
// changes' order.
template <int Q>
[[gnu::always_inline]] inline void holes_run(double* y, const double* X, const StringChanges& holes,
                                             const double* value, int64_t h0, int64_t h1, int64_t nv) {
  v4 s[Q];
#pragma GCC unroll 8
  for (int q = 0; q < Q; ++q) load(s[q], y + 4 * q);
  for (int64_t hc = h0; hc < h1; ++hc) {
    const double v = value[hc];
    const double* x = X + holes.change[hc].rank * nv;
#pragma GCC unroll 8
    for (int q = 0; q < Q; ++q) {
      v4 t;
      load(t, x + 4 * q);
      s[q] = s[q] + v * t;
    }
  }
#pragma GCC unroll 8
  for (int q = 0; q < Q; ++q) store(y + 4 * q, s[q]);
}

// The largest table of signed elements made (32 MB): past it the terms
// gather their elements.
constexpr int64_t kValueTable = int64_t{1} << 22;

// Element A of string I adds, change after change of I, the terms of its
// per particle changes in their order, four elements side by side in one
// vector, so that no one sum's additions wait on another's.
QV_LANE_CLONES void add_lanes(double* Y, const double* X, const StringChanges& holes, const double* e,
                              const OvovLanes& w) {
  const int64_t vv = int64_t{w.Nv} * w.Nv, per = w.per, nv = w.nv, A4 = w.A4;
  for (int64_t I = 0; I < holes.strings; ++I) {
    double* y = Y + I * nv;
    const int64_t h0 = holes.first[I], h1 = holes.first[I + 1];
    for (int64_t A = 0; A < A4 && !w.value4.empty(); A += 4) {
      const int32_t* to = w.rank4.data() + A * per;
      v4 s;
      load(s, y + A);
      for (int64_t hc = h0; hc < h1; ++hc) {
        const StringChange& h = holes.change[hc];
        const double sign = h.sign;
        const double* pv = w.value4.data() + (int64_t{h.out[0]} * w.No + h.in[0]) * A4 * per + A * per;
        const double* x = X + h.rank * nv;
        for (int64_t k = 0; k < 4 * per; k += 4) {
          v4 p;
          load(p, pv + k);
          const v4 xv = {x[to[k]], x[to[k + 1]], x[to[k + 2]], x[to[k + 3]]};
          s = s + sign * p * xv;
        }
      }
      store(y + A, s);
    }
    for (int64_t A = 0; A < A4 && w.value4.empty(); A += 4) {
      const int32_t* at = w.at4.data() + A * per;
      const int32_t* to = w.rank4.data() + A * per;
      const double* ps = w.sign4.data() + A * per;
      v4 s;
      load(s, y + A);
      for (int64_t hc = h0; hc < h1; ++hc) {
        const StringChange& h = holes.change[hc];
        const double* row = e + (int64_t{h.out[0]} * w.No + h.in[0]) * vv;
        lane_terms(s, h.sign, ps, row, at, X + h.rank * nv, to, per);
      }
      store(y + A, s);
    }
  }
}


QV_LANE_CLONES void walk_holes(double* Y, const double* X, const StringChanges& holes, const double* value,
                               int64_t nv) {
  for (int64_t I = 0; I < holes.strings; ++I) {
    double* y = Y + I * nv;
    const int64_t h0 = holes.first[I], h1 = holes.first[I + 1];
    int64_t A = 0;
    for (; A + 32 <= nv; A += 32) holes_run<8>(y + A, X + A, holes, value, h0, h1, nv);
    for_count<1, 2, 3, 4, 5, 6, 7>((nv - A) / 4, [&](auto q) __attribute__((always_inline)) {
      holes_run<q.value>(y + A, X + A, holes, value, h0, h1, nv);
    });
    for (A += (nv - A) / 4 * 4; A < nv; ++A) {
      double sum = y[A];
      for (int64_t hc = h0; hc < h1; ++hc) sum += value[hc] * X[holes.change[hc].rank * nv + A];
      y[A] = sum;
    }
  }
}

}  // namespace

OvovLanes ovov_lanes(const StringChanges& parts, const double* e, int No, int Nv) {
  OvovLanes w;
  w.No = No;
  w.Nv = Nv;
  w.nv = parts.strings;
  w.per = w.nv > 0 ? parts.first[1] : 0;
  bool even = true;
  for (int64_t A = 0; A < w.nv; ++A) even = even && parts.first[A + 1] - parts.first[A] == w.per;
  w.A4 = even && w.per > 0 ? w.nv / 4 * 4 : 0;
  const int64_t quads = w.A4 * w.per;
  if (quads == 0) return w;
  w.at4.resize(quads);
  w.rank4.resize(quads);
  w.sign4.resize(quads);
  for (int64_t A = 0; A < w.A4; ++A)
    for (int64_t k = 0; k < w.per; ++k) {
      const int64_t to = A / 4 * 4 * w.per + 4 * k + A % 4, from = A * w.per + k;
      const StringChange& p = parts.change[from];
      w.at4[to] = p.out[0] * Nv + p.in[0];
      w.rank4[to] = static_cast<int32_t>(p.rank);
      w.sign4[to] = p.sign;
    }
  const int64_t vv = int64_t{Nv} * Nv;
  if (int64_t{No} * No * quads <= kValueTable) {
    w.value4.resize(int64_t{No} * No * quads);
    for (int64_t kl = 0; kl < int64_t{No} * No; ++kl)
      for (int64_t q = 0; q < quads; ++q) w.value4[kl * quads + q] = w.sign4[q] * e[kl * vv + w.at4[q]];
  }
  return w;
}

void ovov_lanes_add(double* Y, const double* X, const StringChanges& holes, const double* e, const OvovLanes& w) {
  if (w.A4 > 0) add_lanes(Y, X, holes, e, w);
}

void holes_walk(double* Y, const double* X, const StringChanges& holes, const double* value, int64_t nv) {
  walk_holes(Y, X, holes, value, nv);
}

}  // namespace qv
