// The lane forms of sci_H2T12, sci_H2T2, sci_H2T22, sci_H22T3, sci_H1T12
// and sci_H2T1111 (their equations in gen/singles_doubles_products.cpp,
// doubles_terms.cpp, doubles_products.cpp, factorised_quadruples_terms.cpp,
// singles_doubles_singles.cpp and quartic_singles_terms.cpp). The generated
// loops reduce over strided operands one element at a time; here each
// reduction runs for four consecutive a (or b, j, e, m, or pairs kl) at once
// in a fixed vector, over copies padded in that index (zero past its count),
// so every load is contiguous and each lane adds its terms in the generated
// order: the same bits, on every instruction set. The products bilinear in
// two amplitudes form the arrays of each alone in their own loops, so a state
// sigma keeps those of the ground state's amplitude for the run (KeptProduct)
// and forms only the other's and the pair loops per call.
// Scratch: the arena holds what the generated kernels carve, the padded
// copies and kept arrays are the heap's (sci_H2T12 about 3 Nv^2 No^2 + Nv^3 No
// + 2 Nv No^3 + 2 No^4, Nv rounded up to four; sci_H22T3 three padded copies
// of X3), so a run's printed high-water mark stays what it was.
//
// Tests: tests/correlation/amplitude_terms/lane_products_test.cpp (the same
// bits as the generated kernels, with a side kept over several calls).
#include "correlation/amplitude_terms/lane_products.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::at6;
using amplitude::Index;

namespace {

constexpr Index kLanes = 4;
// Up to this many virtual orbitals (padded) the ring and intermediate sums
// keep their runs in registers across the summed indices; past it the runs
// of a are long and the loops through memory are as fast (No = 8, Nv = 24).
// The sanitizer build compiles this file at -O2: at -Og the runs and their
// index functions stay in memory and calls, three to four times slower
// than the loops (CCSD of the water cation 2.7 -> 10.1 s).
constexpr Index kFew = 2 * kLanes;

Index padded(Index n) { return (n + kLanes - 1) / kLanes * kLanes; }

// Four doubles at p, aligned or not, in place (a reference: a vector
// returned by value would change the calling convention with the clone).
using v4u = double __attribute__((vector_size(32), aligned(8), may_alias));
[[gnu::always_inline]] inline const v4u& vec(const double* p) { return *reinterpret_cast<const v4u*>(p); }
[[gnu::always_inline]] inline v4u& lane(double* p) { return *reinterpret_cast<v4u*>(p); }

// p[l] += x s[l] (or -=) for the first n lanes: the target is not padded.
[[gnu::always_inline]] inline void accumulate(double* p, const v4& s, double x, Index n, bool minus) {
  v4 y;
  if (n == kLanes) {
    load(y, p);
  } else {
    splat(y, 0.0);
    for (Index l = 0; l < n; ++l) y[l] = p[l];
  }
  y = minus ? y - x * s : y + x * s;
  if (n == kLanes) {
    store(p, y);
  } else {
    for (Index l = 0; l < n; ++l) p[l] = y[l];
  }
}

// y[0 .. 4 NQ) += w(t) p(t)[0 .. 4 NQ) for t = 0 .. n - 1 in turn, the run of
// y held in registers: each element adds its terms in the order of t, as the
// loop over t outside the run did through memory.
template <int NQ, class Term>
[[gnu::always_inline]] inline void run_sum(double* y, Index n, Term term) {
  v4 s[NQ];
#pragma GCC unroll 8
  for (int q = 0; q < NQ; ++q) load(s[q], y + kLanes * q);
  for (Index t = 0; t < n; ++t) {
    double w;
    const double* p = term(t, w);
#pragma GCC unroll 8
    for (int q = 0; q < NQ; ++q) s[q] = s[q] + vec(p + kLanes * q) * w;
  }
#pragma GCC unroll 8
  for (int q = 0; q < NQ; ++q) store(y + kLanes * q, s[q]);
}

// run_sum over y[0 .. m), m a multiple of four, eight vectors at a time;
// term(t, w) gives the run's own offset of p when passed o.
template <class Term>
[[gnu::always_inline]] inline void runs_sum(double* y, Index m, Index n, Term term) {
  Index o = 0;
  auto at = [&](Index t, double& w) { return term(t, w) + o; };
  for (; o + 8 * kLanes <= m; o += 8 * kLanes) run_sum<8>(y + o, n, at);
  for_count<1, 2, 3, 4, 5, 6, 7>(
      (m - o) / kLanes, [&](auto q) __attribute__((always_inline)) { run_sum<q.value>(y + o, n, at); });
}

// The ring sums of one pair, S(a,b) += P1 + P2 + P3 + P4 (-= for Minus)
// over (k,c) in turn, P = vec(a) s(b) for the four vectors vecs(k, c, A)
// (padded in a) and scalars scalars(k, c, b, s): four b of a run of a held in
// registers.
template <int NB, bool Minus = false, class Vecs, class Scalars>
[[gnu::always_inline]] inline void ring_run(double* S, Index a0, Index b0, Index no, Index nv, Vecs vecs,
                                            Scalars scalars) {
  const Index nvp = padded(nv);
  v4 acc[NB];
#pragma GCC unroll 8
  for (int q = 0; q < NB; ++q) load(acc[q], S + a0 + nvp * (b0 + q));
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      const double* A[4];
      vecs(k, c, A);
      const v4 a1 = vec(A[0] + a0), a2 = vec(A[1] + a0), a3 = vec(A[2] + a0), a4 = vec(A[3] + a0);
#pragma GCC unroll 8
      for (int q = 0; q < NB; ++q) {
        double t[4];
        scalars(k, c, b0 + q, t);
        const v4 p = a1 * t[0] + a2 * t[1] + a3 * t[2] + a4 * t[3];
        acc[q] = Minus ? acc[q] - p : acc[q] + p;
      }
    }
#pragma GCC unroll 8
  for (int q = 0; q < NB; ++q) store(S + a0 + nvp * (b0 + q), acc[q]);
}

template <class Vecs, class Scalars>
[[gnu::always_inline]] inline void rings(double* S, Index no, Index nv, Vecs vecs, Scalars scalars) {
  for (Index a0 = 0; a0 < nv; a0 += kLanes) {
    Index b = 0;
    for (; b + 4 <= nv; b += 4) ring_run<4>(S, a0, b, no, nv, vecs, scalars);
    for_count<1, 2, 3>(
        nv - b, [&](auto q) __attribute__((always_inline)) { ring_run<q.value>(S, a0, b, no, nv, vecs, scalars); });
  }
}

// The same, S -= P, for the runs of a with a0 <= b alone (b in fours from
// a0: a0 and b0 are multiples of four, so a0 <= b0 holds for all four b).
template <class Vecs, class Scalars>
[[gnu::always_inline]] inline void rings_upper_minus(double* S, Index no, Index nv, Vecs vecs, Scalars scalars) {
  for (Index a0 = 0; a0 < nv; a0 += kLanes) {
    Index b = a0;
    for (; b + 4 <= nv; b += 4) ring_run<4, true>(S, a0, b, no, nv, vecs, scalars);
    for_count<1, 2, 3>(
        nv - b, [&](auto q)
                    __attribute__((always_inline)) { ring_run<q.value, true>(S, a0, b, no, nv, vecs, scalars); });
  }
}

// Wq(a,k,i,j) = sum_me (T2t(a,e,m,j) Rvooo(e,i,m,k) - T2t(a,e,m,i) Rvooo(e,j,m,k)) for NK
// k from k0 of one pair into w, the (m,e) in turn, each a and k in a register.
template <int NK>
[[gnu::always_inline]] inline void rvooo_run(double* w, const double* T2t, const double* Rvooo, Index i, Index j,
                                             Index k0, Index no, Index nv) {
  const Index nvp = padded(nv), B = nvp * nv;
  for (Index a0 = 0; a0 < nv; a0 += kLanes) {
    v4 s[NK] = {};
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e) {
        const v4 A = vec(T2t + a0 + nvp * e + B * (m + no * j)), C = vec(T2t + a0 + nvp * e + B * (m + no * i));
#pragma GCC unroll 8
        for (int q = 0; q < NK; ++q) {
          const double r1 = Rvooo[at4(e, i, m, k0 + q, nv, no, no)], r2 = Rvooo[at4(e, j, m, k0 + q, nv, no, no)];
          s[q] = s[q] + (A * r1 - C * r2);
        }
      }
#pragma GCC unroll 8
    for (int q = 0; q < NK; ++q) store(w + a0 + nvp * (k0 + q), s[q]);
  }
}

// WT(b,e,m,j) = sum_nf V2(e,f,m,n) X2(b,f,j,n) for NE e from e0 of one (m,j)
// into w (zero), the (n,f) in turn, each b and e in a register.
template <int NE>
[[gnu::always_inline]] inline void wt_run(double* w, const double* X2p, const double* V2, Index j, Index m, Index e0,
                                          Index no, Index nv) {
  const Index nvp = padded(nv), B = nvp * nv;
  for (Index b0 = 0; b0 < nv; b0 += kLanes) {
    v4 s[NE] = {};
    for (Index n = 0; n < no; ++n)
      for (Index f = 0; f < nv; ++f) {
        const v4 x = vec(X2p + b0 + nvp * f + B * (j + no * n));
#pragma GCC unroll 8
        for (int q = 0; q < NE; ++q) s[q] = s[q] + V2[at4(e0 + q, f, m, n, nv, nv, no)] * x;
      }
#pragma GCC unroll 8
    for (int q = 0; q < NE; ++q) store(w + b0 + nvp * (e0 + q), s[q]);
  }
}

// Arrays carved from room, zeroed: the padding lanes must hold zero. They
// are the heap's, not the arena's: the arena holds what the generated loops
// take (see below), so a run's high-water mark, printed and bounded by its
// memory setting, stays what it was.
void zeroed(std::vector<double>& room, double** p, int n, const Index* size) {
  Index total = 0;
  for (int k = 0; k < n; ++k) total += size[k];
  room.assign(static_cast<size_t>(total), 0.0);
  Index at = 0;
  for (int k = 0; k < n; ++k) {
    p[k] = room.data() + at;
    at += size[k];
  }
}

// The arrays of h2t12, by what each is made of: the integrals (RT); T1
// alone (T1p, WvT, Woooo and its pairs' antisymmetric blocks W4, tau and
// the Woo, WvvT of the Fvo and Rvvvo or Rvooo terms); T2 alone (T2p, T2t, the
// Wq of the Rvvvo and Rvooo terms and the Wvo of the three); the pair blocks
// S, U. Each is formed by its own
// loop, so forming one side once for several calls changes no bit.
enum H2T12Array {
  kRT,
  kT1p,
  kWvT,
  kWoooo,
  kTau,
  kWooF,
  kWooO,
  kWvvF,
  kWvvV,
  kT2p,
  kT2t,
  kWqV,
  kWqO,
  kWvoF,
  kWvoV,
  kWvoO,
  kS,
  kU,
  kW4,
  kH2T12Arrays
};

void h2t12_sizes(Index no, Index nv, Index* size) {
  const Index nvp = padded(nv), B = nvp * nv, bq = nvp * no;
  const Index s[kH2T12Arrays] = {bq * nv * nv,     nvp * no, B * no * no, no * no * no * no, 1,           no * no,
                                 no * no,          nvp * nv, nvp * nv,    B * no * no,       B * no * no, bq * no * no,
                                 bq * no * no,     nvp * no, nvp * no,    nvp * no,          B,           B,
                                 no * no * no * no};
  std::copy(s, s + kH2T12Arrays, size);
}

Index h2t12_room(Index no, Index nv) {
  Index size[kH2T12Arrays], total = 0;
  h2t12_sizes(no, nv, size);
  for (Index s : size) total += padded(s);
  return total;
}

// Each array starts a whole vector of four past the room's start (the rooms below too).
void h2t12_carve(double* base, Index no, Index nv, double** q) {
  Index size[kH2T12Arrays], at = 0;
  h2t12_sizes(no, nv, size);
  for (int k = 0; k < kH2T12Arrays; ++k) {
    q[k] = base + at;
    at += padded(size[k]);
  }
}

// RT(a,k,e,f) = Rvvvo(e,f,a,k).
void h2t12_integrals(double* const* q, const double* Rvvvo, Index no, Index nv) {
  const Index nvp = padded(nv), bq = nvp * no;
  double* const RT = q[kRT];
  for (Index f = 0; f < nv; ++f)
    for (Index e = 0; e < nv; ++e)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) RT[a + nvp * k + bq * (e + nv * f)] = Rvvvo[at4(e, f, a, k, nv, nv, nv)];
}

// T1p(a,k); WvT(a,c,k,i) = Wvovo(c,k,a,i), Woooo(i,j,k,l), W4(k,l,i,j) = Woooo(i,j,k,l) - Woooo(j,i,k,l); tau; the
// Woo(k,i) and WvvT(a,c) = Wvv(c,a) of the Fvo term and the Woo of the Rvooo term, the WvvT of the Rvvvo term. RT
// formed.
QV_LANE_CLONES void h2t12_t1(double* const* q, const double* T1, const double* Fvo, const double* Rvooo, Index no,
                             Index nv) {
  const Index nvp = padded(nv), B = nvp * nv, bq = nvp * no;
  double *const T1p = q[kT1p], *const RT = q[kRT], *const WvT = q[kWvT], *const Woooo = q[kWoooo],
                *const WooF = q[kWooF], *const WooO = q[kWooO], *const WvvF = q[kWvvF], *const WvvV = q[kWvvV];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a) T1p[a + nvp * k] = T1[at2(a, k, nv)];
  // Fvo.
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += Fvo[at2(c, k, nv)] * T1[at2(c, i, nv)];
      WooF[at2(k, i, no)] = s;
    }
  double tau = 0;
  for (Index k = 0; k < no; ++k) tau += WooF[at2(k, k, no)];
  q[kTau][0] = tau;
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += Fvo[at2(c, k, nv)] * T1[at2(a, k, nv)];
      WvvF[a + nvp * c] = s;
    }
  // Rvvvo: WvT(b,a,k,i) = Wvovo(a,k,b,i) = sum_e T1(e,i) Rvvvo(e,a,b,k).
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k)
      for (Index a = 0; a < nv; ++a)
        for (Index b0 = 0; b0 < nv; b0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index e = 0; e < nv; ++e) s += T1[at2(e, i, nv)] * vec(RT + b0 + nvp * k + bq * (e + nv * a));
          store(WvT + p4(b0, a, k, i), s);
        }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s -= WvT[p4(a, c, k, k)];
      WvvV[a + nvp * c] = s;
    }
  // Rvooo: Woooo(i,j,k,l) = sum_e T1(e,j) Rvooo(e,i,k,l), the i of one (j,k,l) side by side.
  for (Index o = 0; o < no * no * no * no; ++o) Woooo[o] = 0;
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j) {
        double* const w = Woooo + at4(0, j, k, l, no, no, no);
        for (Index e = 0; e < nv; ++e) {
          const double t = T1[at2(e, j, nv)];
          for (Index i = 0; i < no; ++i) w[i] += t * Rvooo[at4(e, i, k, l, nv, no, no)];
        }
      }
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s -= Woooo[at4(i, l, k, l, no, no, no)];
      WooO[at2(k, i, no)] = s;
    }
  double* const W4 = q[kW4];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index l = 0; l < no; ++l)
        for (Index k = 0; k < no; ++k)
          W4[k + no * l + no * no * (i + no * j)] =
              Woooo[at4(i, j, k, l, no, no, no)] - Woooo[at4(j, i, k, l, no, no, no)];
}

// T2p(a,b,i,j), T2t(a,e,m,j) = T2(e,a,m,j); the Wq(a,k,i,j) = Wvooo of the Rvvvo and the Rvooo terms; the
// Wvo(a,i) of the Fvo, Rvvvo and Rvooo terms. RT formed.
QV_LANE_CLONES void h2t12_t2(double* const* q, const double* T2, const double* Fvo, const double* Rvooo, Index no,
                             Index nv) {
  const Index nvp = padded(nv), B = nvp * nv, bq = nvp * no;
  const bool few = nvp <= kFew;
  double *const T2p = q[kT2p], *const T2t = q[kT2t], *const RT = q[kRT], *const WqV = q[kWqV], *const WqO = q[kWqO],
                *const WvoF = q[kWvoF], *const WvoV = q[kWvoV], *const WvoO = q[kWvoO];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  auto pq = [&](Index a, Index k, Index i, Index j) { return a + nvp * k + bq * (i + no * j); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          T2p[p4(a, b, i, j)] = T2[at4(a, b, i, j, nv, nv, no)];
          T2t[p4(b, a, i, j)] = T2[at4(a, b, i, j, nv, nv, no)];
        }
  // Fvo.
  for (Index i = 0; i < no; ++i)
    for (Index a0 = 0; a0 < nv; a0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += vec(T2t + p4(a0, c, k, i)) * Fvo[at2(c, k, nv)];
      store(WvoF + a0 + nvp * i, s);
    }
  // Rvvvo: Wq(a,k,i,j) = sum_fe T2(e,f,i,j) Rvvvo(e,f,a,k), the block of (a,k) for each pair.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double* const w = WqV + bq * (i + no * j);
      for (Index o = 0; o < bq; ++o) w[o] = 0;
      if (few)
        runs_sum(w, bq, nv * nv, [&](Index t, double& x) {
          x = T2[at4(t % nv, t / nv, i, j, nv, nv, no)];
          return RT + bq * t;
        });
      else
        for (Index f = 0; f < nv; ++f)
          for (Index e = 0; e < nv; ++e) {
            const double t = T2[at4(e, f, i, j, nv, nv, no)];
            const double* const r = RT + bq * (e + nv * f);
            for (Index o = 0; o < bq; o += kLanes) lane(w + o) += t * vec(r + o);
          }
    }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += WqV[pq(a, k, i, k)];
      WvoV[a + nvp * i] = s;
    }
  // Rvooo: Wq(a,k,i,j) = sum_me (T2(e,a,m,j) Rvooo(e,i,m,k) - T2(e,a,m,i) Rvooo(e,j,m,k)).
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double* const w = WqO + bq * (i + no * j);
      if (few) {
        Index k = 0;
        for (; k + 4 <= no; k += 4) rvooo_run<4>(w, T2t, Rvooo, i, j, k, no, nv);
        for_count<1, 2, 3>(
            no - k, [&](auto q) __attribute__((always_inline)) { rvooo_run<q.value>(w, T2t, Rvooo, i, j, k, no, nv); });
        continue;
      }
      for (Index o = 0; o < bq; ++o) w[o] = 0;
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e) {
          const double *const A = T2t + p4(0, e, m, j), *const C = T2t + p4(0, e, m, i);
          for (Index k = 0; k < no; ++k) {
            const double r1 = Rvooo[at4(e, i, m, k, nv, no, no)], r2 = Rvooo[at4(e, j, m, k, nv, no, no)];
            for (Index a0 = 0; a0 < nv; a0 += kLanes) lane(w + a0 + nvp * k) += vec(A + a0) * r1 - vec(C + a0) * r2;
          }
        }
    }
  for (Index i = 0; i < no; ++i)
    for (Index a0 = 0; a0 < nv; a0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index e = 0; e < nv; ++e) s += vec(T2t + p4(a0, e, l, k)) * Rvooo[at4(e, i, l, k, nv, no, no)];
      store(WvoO + a0 + nvp * i, s);
    }
}

// The target's elements of one pair (i,j) are formed together in the
// block S (a fastest, padded): each term's loop runs outside the block, so
// the sums of the block's elements advance side by side, each in its own
// order, rather than one after the other. Both sides and RT formed.
QV_LANE_CLONES void h2t12_pairs(double* Y2, const double* T1, const double* T2, double* const* q, double x, Index no,
                                Index nv) {
  const Index nvp = padded(nv), B = nvp * nv, bq = nvp * no;
  const bool few = nvp <= kFew;
  const double *const T1p = q[kT1p], *const T2p = q[kT2p], *const WvT = q[kWvT];
  double *const S = q[kS], *const U = q[kU];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  auto pq = [&](Index a, Index k, Index i, Index j) { return a + nvp * k + bq * (i + no * j); };
  // pp = T1(a,i) Wvo(b,j) - T1(a,j) Wvo(b,i) - T1(b,i) Wvo(a,j) + T1(b,j) Wvo(a,i), into S.
  auto pp = [&](Index i, Index j, const double* Wvo) {
    for (Index b = 0; b < nv; ++b)
      for (Index a0 = 0; a0 < nv; a0 += kLanes)
        lane(S + a0 + nvp * b) =
            vec(T1p + a0 + nvp * i) * Wvo[b + nvp * j] - vec(T1p + a0 + nvp * j) * Wvo[b + nvp * i] -
            T1[at2(b, i, nv)] * vec(Wvo + a0 + nvp * j) + T1[at2(b, j, nv)] * vec(Wvo + a0 + nvp * i);
  };

  // Fvo.
  {
    const double tau = q[kTau][0], *const Woo = q[kWooF], *const WvvT = q[kWvvF];
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i) {
        pp(i, j, q[kWvoF]);
        for (Index o = 0; o < B; o += kLanes) lane(S + o) = tau * vec(T2p + o + B * (i + no * j)) + vec(S + o);
        for (Index k = 0; k < no; ++k) {
          const double wi = Woo[at2(k, i, no)], wj = Woo[at2(k, j, no)];
          for (Index o = 0; o < B; o += kLanes)
            lane(S + o) -= wi * vec(T2p + o + B * (k + no * j)) + vec(T2p + o + B * (i + no * k)) * wj;
        }
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b) {
            const double t = T2[at4(c, b, i, j, nv, nv, no)], w = WvvT[b + nvp * c];
            for (Index a0 = 0; a0 < nv; a0 += kLanes)
              lane(S + a0 + nvp * b) -= vec(WvvT + a0 + nvp * c) * t + vec(T2p + p4(a0, c, i, j)) * w;
          }
        for (Index b = 0; b < nv; ++b)
          for (Index a0 = 0; a0 < nv; a0 += kLanes) {
            const v4 v = vec(S + a0 + nvp * b);
            accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), v, x, std::min(kLanes, nv - a0), false);
          }
      }
  }

  // Rvvvo.
  {
    const double *const Wq = q[kWqV], *const WvvT = q[kWvvV];
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i) {
        pp(i, j, q[kWvoV]);
        for (Index o = 0; o < B; o += kLanes) lane(S + o) = 0.5 * vec(S + o);
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b) {
            const double w = WvvT[b + nvp * c], t = T2[at4(c, b, i, j, nv, nv, no)];
            for (Index a0 = 0; a0 < nv; a0 += kLanes)
              lane(S + a0 + nvp * b) += vec(T2p + p4(a0, c, i, j)) * w + vec(WvvT + a0 + nvp * c) * t;
          }
        // S(a,b) += sum_kc (T2(a,c,i,k) WvT(b,c,k,j) + WvT(a,c,k,i) T2(c,b,k,j) + T2(a,c,k,j) WvT(b,c,k,i)
        // + T2(c,b,i,k) WvT(a,c,k,j)): the T2 and WvT of the a at their own (k,c), the others at (b,c).
        if (few)
          rings(
              S, no, nv,
              [&](Index k, Index c, const double** A) {
                A[0] = T2p + p4(0, c, i, k);
                A[1] = WvT + p4(0, c, k, i);
                A[2] = T2p + p4(0, c, k, j);
                A[3] = WvT + p4(0, c, k, j);
              },
              [&](Index k, Index c, Index b, double* t) {
                t[0] = WvT[p4(b, c, k, j)];
                t[1] = T2[at4(c, b, k, j, nv, nv, no)];
                t[2] = WvT[p4(b, c, k, i)];
                t[3] = T2[at4(c, b, i, k, nv, nv, no)];
              });
        else
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c) {
              const double *const A1 = T2p + p4(0, c, i, k), *const A2 = WvT + p4(0, c, k, i),
                                  *const A3 = T2p + p4(0, c, k, j), *const A4 = WvT + p4(0, c, k, j);
              for (Index b = 0; b < nv; ++b) {
                const double s1 = WvT[p4(b, c, k, j)], s2 = T2[at4(c, b, k, j, nv, nv, no)], s3 = WvT[p4(b, c, k, i)],
                             s4 = T2[at4(c, b, i, k, nv, nv, no)];
                for (Index a0 = 0; a0 < nv; a0 += kLanes)
                  lane(S + a0 + nvp * b) +=
                      vec(A1 + a0) * s1 + vec(A2 + a0) * s2 + vec(A3 + a0) * s3 + s4 * vec(A4 + a0);
              }
            }
        for (Index o = 0; o < B; ++o) U[o] = 0;
        for (Index k = 0; k < no; ++k)
          for (Index b = 0; b < nv; ++b) {
            const double w = Wq[pq(b, k, i, j)], t = T1[at2(b, k, nv)];
            for (Index a0 = 0; a0 < nv; a0 += kLanes)
              lane(U + a0 + nvp * b) += vec(T1p + a0 + nvp * k) * w - t * vec(Wq + pq(a0, k, i, j));
          }
        for (Index b = 0; b < nv; ++b)
          for (Index a0 = 0; a0 < nv; a0 += kLanes) {
            const v4 v = vec(S + a0 + nvp * b) + 0.5 * vec(U + a0 + nvp * b);
            accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), v, x, std::min(kLanes, nv - a0), false);
          }
      }
  }

  // Rvooo.
  const double *const Wq = q[kWqO], *const Woo = q[kWooO];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      const double* const W4 = q[kW4] + no * no * (i + no * j);
      pp(i, j, q[kWvoO]);
      for (Index o = 0; o < B; o += kLanes) lane(S + o) = 0.5 * vec(S + o);
      for (Index k = 0; k < no; ++k) {
        const double wj = Woo[at2(k, j, no)], wi = Woo[at2(k, i, no)];
        for (Index o = 0; o < B; o += kLanes)
          lane(S + o) += vec(T2p + o + B * (i + no * k)) * wj + wi * vec(T2p + o + B * (k + no * j));
      }
      for (Index k = 0; k < no; ++k)
        for (Index b = 0; b < nv; ++b) {
          const double w = Wq[pq(b, k, j, i)], t = T1[at2(b, k, nv)];
          for (Index a0 = 0; a0 < nv; a0 += kLanes)
            lane(S + a0 + nvp * b) -= vec(T1p + a0 + nvp * k) * w + t * vec(Wq + pq(a0, k, i, j));
        }
      for (Index o = 0; o < B; ++o) U[o] = 0;
      if (few)
        runs_sum(U, B, no * no, [&](Index t, double& w) {
          w = W4[t];
          return T2p + B * t;
        });
      else
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k) {
            const double w = W4[k + no * l];
            for (Index o = 0; o < B; o += kLanes) lane(U + o) += vec(T2p + o + B * (k + no * l)) * w;
          }
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          const v4 v = vec(S + a0 + nvp * b) + 0.5 * vec(U + a0 + nvp * b);
          accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), v, x, std::min(kLanes, nv - a0), true);
        }
    }
}

void h2t12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo, const double* Rvvvo,
           double x, Index no, Index nv) {
  std::vector<double> room(static_cast<size_t>(h2t12_room(no, nv)), 0.0);
  double* q[kH2T12Arrays];
  h2t12_carve(room.data(), no, nv, q);
  h2t12_integrals(q, Rvvvo, no, nv);
  h2t12_t1(q, T1, Fvo, Rvooo, no, nv);
  h2t12_t2(q, T2, Fvo, Rvooo, no, nv);
  h2t12_pairs(Y2, T1, T2, q, x, no, nv);
}

// The arrays of h2t22, by what each is made of: the integrals (VT); X2
// alone (X2p, Wo, WT, Ioo, IvvT, Exv); Y2 alone (Y2p); the pair blocks S, L.
// VT(kl,c,d) = V2(c,d,k,l), Wo(kl,i,j) = Woooo(k,l,i,j), X2p(b,f,j,n),
// Y2p(a,b,i,j), WT(b,e,m,j) = Wvovo(e,m,b,j), IvvT(a,e) = Ivv(e,a).
enum H2T22Array { kVT, kX2p, kWo, kWT, kIoo, kIvvT, kExv, kY2p, kS22, kL22, kH2T22Arrays };

void h2t22_sizes(Index no, Index nv, Index* size) {
  const Index nvp = padded(nv), nkl = padded(no * no), B = nvp * nv;
  const Index s[kH2T22Arrays] = {nkl * nv * nv, B * no * no, nkl * no * no, B * no * no, no * no,
                                 nvp * nv,      1,           B * no * no,   B,           B};
  std::copy(s, s + kH2T22Arrays, size);
}

Index h2t22_room(Index no, Index nv) {
  Index size[kH2T22Arrays], total = 0;
  h2t22_sizes(no, nv, size);
  for (Index s : size) total += padded(s);
  return total;
}

void h2t22_carve(double* base, Index no, Index nv, double** q) {
  Index size[kH2T22Arrays], at = 0;
  h2t22_sizes(no, nv, size);
  for (int k = 0; k < kH2T22Arrays; ++k) {
    q[k] = base + at;
    at += padded(size[k]);
  }
}

void h2t22_integrals(double* const* q, const double* V2, Index no, Index nv) {
  const Index nkl = padded(no * no);
  double* const VT = q[kVT];
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) VT[k + no * l + nkl * (c + nv * d)] = V2[at4(c, d, k, l, nv, nv, no)];
}

void h2t22_y2(double* const* q, const double* Y2, Index no, Index nv) {
  const Index nvp = padded(nv), B = nvp * nv;
  double* const Y2p = q[kY2p];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) Y2p[a + nvp * b + B * (i + no * j)] = Y2[at4(a, b, i, j, nv, nv, no)];
}

// VT formed.
QV_LANE_CLONES void h2t22_x2(double* const* q, const double* X2, const double* V2, Index no, Index nv) {
  const Index nvp = padded(nv), nkl = padded(no * no), B = nvp * nv;
  const bool few = nvp <= kFew;
  double *const VT = q[kVT], *const Wo = q[kWo], *const X2p = q[kX2p], *const WT = q[kWT], *const Ioo = q[kIoo],
                *const IvvT = q[kIvvT];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) X2p[p4(a, b, i, j)] = X2[at4(a, b, i, j, nv, nv, no)];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      double* const w = Wo + nkl * (i + no * j);
      for (Index o = 0; o < nkl; ++o) w[o] = 0;
      if (few)
        runs_sum(w, nkl, nv * nv, [&](Index t, double& x) {
          x = X2[t + nv * nv * (i + no * j)];
          return VT + nkl * t;
        });
      else
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) {
            const double t = X2[at4(c, d, i, j, nv, nv, no)];
            const double* const v = VT + nkl * (c + nv * d);
            for (Index o = 0; o < nkl; o += kLanes) lane(w + o) += vec(v + o) * t;
          }
      for (Index o = 0; o < nkl; o += kLanes) lane(w + o) = 0.5 * vec(w + o);
    }
  // WT(b,e,m,j) = 0 + 1/2 sum_nf V2(e,f,m,n) X2(b,f,j,n), the block of (b,e) for each (m,j).
  for (Index j = 0; j < no; ++j)
    for (Index m = 0; m < no; ++m) {
      double* const w = WT + B * (m + no * j);
      if (few) {
        Index e = 0;
        for (; e + 4 <= nv; e += 4) wt_run<4>(w, X2p, V2, j, m, e, no, nv);
        for_count<1, 2, 3>(
            nv - e, [&](auto q) __attribute__((always_inline)) { wt_run<q.value>(w, X2p, V2, j, m, e, no, nv); });
      } else {
        for (Index o = 0; o < B; ++o) w[o] = 0;
        for (Index n = 0; n < no; ++n)
          for (Index f = 0; f < nv; ++f) {
            const double* const X = X2p + p4(0, f, j, n);
            for (Index e = 0; e < nv; ++e) {
              const double v = V2[at4(e, f, m, n, nv, nv, no)];
              for (Index b0 = 0; b0 < nv; b0 += kLanes) lane(w + b0 + nvp * e) += v * vec(X + b0);
            }
          }
      }
      v4 z;
      splat(z, 0.0);
      for (Index o = 0; o < B; o += kLanes) lane(w + o) = z + 0.5 * vec(w + o);
    }
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += WT[p4(c, c, m, i)];
      Ioo[at2(m, i, no)] = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index e = 0; e < nv; ++e) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += WT[p4(a, e, k, k)];
      IvvT[a + nvp * e] = s;
    }
  double Exv = 0;
  for (Index i = 0; i < no; ++i) Exv += Ioo[at2(i, i, no)];
  Exv /= 2;
  q[kExv][0] = Exv;
}

// Both sides formed.
QV_LANE_CLONES void h2t22_pairs(double* R2, const double* Y2, double* const* q, double x, Index no, Index nv) {
  const Index nvp = padded(nv), nkl = padded(no * no), B = nvp * nv;
  const bool few = nvp <= kFew;
  const double *const Wo = q[kWo], *const Y2p = q[kY2p], *const WT = q[kWT], *const Ioo = q[kIoo],
                      *const IvvT = q[kIvvT], Exv = q[kExv][0];
  double *const S = q[kS22], *const L = q[kL22];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      for (Index o = 0; o < B; o += kLanes) lane(S + o) = Exv * vec(Y2p + o + B * (i + no * j));
      for (Index e = 0; e < nv; ++e)
        for (Index b = 0; b < nv; ++b) {
          const double y = Y2[at4(e, b, i, j, nv, nv, no)], w = IvvT[b + nvp * e];
          for (Index a0 = 0; a0 < nv; a0 += kLanes)
            lane(S + a0 + nvp * b) -= vec(IvvT + a0 + nvp * e) * y + w * vec(Y2p + p4(a0, e, i, j));
        }
      for (Index m = 0; m < no; ++m) {
        const double wi = Ioo[at2(m, i, no)], wj = Ioo[at2(m, j, no)];
        for (Index o = 0; o < B; o += kLanes)
          lane(S + o) -= wi * vec(Y2p + o + B * (m + no * j)) + wj * vec(Y2p + o + B * (i + no * m));
      }
      // S(a,b) += sum_me (Y2(a,e,i,m) WT(b,e,m,j) + Y2(e,b,i,m) WT(a,e,m,j) + Y2(a,e,m,j) WT(b,e,m,i)
      // + Y2(e,b,m,j) WT(a,e,m,i)).
      if (few)
        rings(
            S, no, nv,
            [&](Index m, Index e, const double** A) {
              A[0] = Y2p + p4(0, e, i, m);
              A[1] = WT + p4(0, e, m, j);
              A[2] = Y2p + p4(0, e, m, j);
              A[3] = WT + p4(0, e, m, i);
            },
            [&](Index m, Index e, Index b, double* t) {
              t[0] = WT[p4(b, e, m, j)];
              t[1] = Y2[at4(e, b, i, m, nv, nv, no)];
              t[2] = WT[p4(b, e, m, i)];
              t[3] = Y2[at4(e, b, m, j, nv, nv, no)];
            });
      else
        for (Index m = 0; m < no; ++m)
          for (Index e = 0; e < nv; ++e) {
            const double *const A1 = Y2p + p4(0, e, i, m), *const A2 = WT + p4(0, e, m, j),
                                *const A3 = Y2p + p4(0, e, m, j), *const A4 = WT + p4(0, e, m, i);
            for (Index b = 0; b < nv; ++b) {
              const double s1 = WT[p4(b, e, m, j)], s2 = Y2[at4(e, b, i, m, nv, nv, no)], s3 = WT[p4(b, e, m, i)],
                           s4 = Y2[at4(e, b, m, j, nv, nv, no)];
              for (Index a0 = 0; a0 < nv; a0 += kLanes)
                lane(S + a0 + nvp * b) += vec(A1 + a0) * s1 + s2 * vec(A2 + a0) + vec(A3 + a0) * s3 + s4 * vec(A4 + a0);
            }
          }
      for (Index o = 0; o < B; ++o) L[o] = 0;
      if (few)
        runs_sum(L, B, no * no, [&](Index t, double& w) {
          w = Wo[t + nkl * (i + no * j)];
          return Y2p + B * t;
        });
      else
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k) {
            const double w = Wo[k + no * l + nkl * (i + no * j)];
            for (Index o = 0; o < B; o += kLanes) lane(L + o) += vec(Y2p + o + B * (k + no * l)) * w;
          }
      // The generated loops add the term ex, zero over spin orbitals.
      const double ex = 0.0;
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          const v4 s = vec(S + a0 + nvp * b) + (0.5 * vec(L + a0 + nvp * b) + ex);
          accumulate(R2 + at4(a0, b, i, j, nv, nv, no), s, x, std::min(kLanes, nv - a0), false);
        }
    }
}

void h2t22(double* R2, const double* X2, const double* Y2, const double* V2, double x, Index no, Index nv) {
  std::vector<double> room(static_cast<size_t>(h2t22_room(no, nv)), 0.0);
  double* q[kH2T22Arrays];
  h2t22_carve(room.data(), no, nv, q);
  h2t22_integrals(q, V2, no, nv);
  h2t22_x2(q, X2, V2, no, nv);
  h2t22_y2(q, Y2, no, nv);
  h2t22_pairs(R2, Y2, q, x, no, nv);
}

// Only the elements a <= b, i <= j are formed, then written on their signed
// copies in the generated order (zero, and its negative, where an index repeats).
QV_LANE_CLONES void h2t2(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                         const double* Rvovo, const double* Rvvvv, Index no, Index nv) {
  const Index nvp = padded(nv), B = nvp * nv;
  const bool few = nvp <= kFew;
  double* q[6];
  const Index size[6] = {B * no * no, nvp * nv, nvp * nv * nv * nv, B * no * no, B, B};
  std::vector<double> room;
  zeroed(room, q, 6, size);
  // T2p(a,b,i,j), FvvP(a,c) = Fvv(a,c), RvT(a,c,d,b) = Rvvvv(c,d,a,b), RoT(a,c,i,k) = Rvovo(c,i,a,k);
  // Y and Ld the block of one pair.
  double *const T2p = q[0], *const FvvP = q[1], *const RvT = q[2], *const RoT = q[3], *const Y = q[4], *const Ld = q[5];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * b + B * (i + no * j); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) T2p[p4(a, b, i, j)] = T2[at4(a, b, i, j, nv, nv, no)];
  if (Fvv)
    for (Index c = 0; c < nv; ++c)
      for (Index a = 0; a < nv; ++a) FvvP[a + nvp * c] = Fvv[at2(a, c, nv)];
  for (Index b = 0; b < nv; ++b)
    for (Index d = 0; d < nv; ++d)
      for (Index c = 0; c < nv; ++c)
        for (Index a = 0; a < nv; ++a) RvT[a + nvp * (c + nv * (d + nv * b))] = Rvvvv[at4(c, d, a, b, nv, nv, nv)];
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c) RoT[p4(a, c, i, k)] = Rvovo[at4(c, i, a, k, nv, no, nv)];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i) {
      for (Index o = 0; o < B; ++o) Y[o] = Ld[o] = 0;
      if (Fvv)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b) {
            const double f = Fvv[at2(b, c, nv)], t = T2[at4(c, b, i, j, nv, nv, no)];
            for (Index a0 = 0; a0 <= b; a0 += kLanes)
              lane(Y + a0 + nvp * b) += f * vec(T2p + p4(a0, c, i, j)) + vec(FvvP + a0 + nvp * c) * t;
          }
      if (Foo)
        for (Index k = 0; k < no; ++k) {
          const double fi = Foo[at2(i, k, no)], fj = Foo[at2(j, k, no)];
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 <= b; a0 += kLanes)
              lane(Y + a0 + nvp * b) -= fi * vec(T2p + p4(a0, b, k, j)) + fj * vec(T2p + p4(a0, b, i, k));
        }
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) {
          const double t = T2[at4(c, d, i, j, nv, nv, no)];
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 <= b; a0 += kLanes)
              lane(Ld + a0 + nvp * b) += vec(RvT + a0 + nvp * (c + nv * (d + nv * b))) * t;
        }
      if (few) {
        // The whole block, a > b too: those elements of Ld are never read.
        runs_sum(Ld, B, no * no, [&](Index t, double& r) {
          r = Roooo[t + no * no * (i + no * j)];
          return T2p + B * t;
        });
      } else {
        for (Index l = 0; l < no; ++l)
          for (Index k = 0; k < no; ++k) {
            const double r = Roooo[at4(k, l, i, j, no, no, no)];
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 <= b; a0 += kLanes) lane(Ld + a0 + nvp * b) += r * vec(T2p + p4(a0, b, k, l));
          }
      }
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 <= b; a0 += kLanes) lane(Y + a0 + nvp * b) += 0.5 * vec(Ld + a0 + nvp * b);
      if (few)
        rings_upper_minus(
            Y, no, nv,
            [&](Index k, Index c, const double** A) {
              A[0] = RoT + p4(0, c, i, k);
              A[1] = T2p + p4(0, c, k, j);
              A[2] = RoT + p4(0, c, j, k);
              A[3] = T2p + p4(0, c, i, k);
            },
            [&](Index k, Index c, Index b, double* t) {
              t[0] = T2[at4(c, b, k, j, nv, nv, no)];
              t[1] = Rvovo[at4(c, i, b, k, nv, no, nv)];
              t[2] = T2[at4(c, b, i, k, nv, nv, no)];
              t[3] = Rvovo[at4(c, j, b, k, nv, no, nv)];
            });
      else
        for (Index k = 0; k < no; ++k)
          for (Index c = 0; c < nv; ++c)
            for (Index b = 0; b < nv; ++b) {
              const double t1 = T2[at4(c, b, k, j, nv, nv, no)], r2 = Rvovo[at4(c, i, b, k, nv, no, nv)],
                           t3 = T2[at4(c, b, i, k, nv, nv, no)], r4 = Rvovo[at4(c, j, b, k, nv, no, nv)];
              for (Index a0 = 0; a0 <= b; a0 += kLanes)
                lane(Y + a0 + nvp * b) -= vec(RoT + p4(a0, c, i, k)) * t1 + r2 * vec(T2p + p4(a0, c, k, j)) +
                                          vec(RoT + p4(a0, c, j, k)) * t3 + r4 * vec(T2p + p4(a0, c, i, k));
            }
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a <= b; ++a) {
          G2[at4(a, b, i, j, nv, nv, no)] += Y[a + nvp * b];
          double yy = G2[at4(a, b, i, j, nv, nv, no)];
          if (a == b || i == j) yy = 0;
          G2[at4(a, b, i, j, nv, nv, no)] = yy;
          G2[at4(b, a, i, j, nv, nv, no)] = -yy;
          G2[at4(a, b, j, i, nv, nv, no)] = -yy;
          G2[at4(b, a, j, i, nv, nv, no)] = yy;
        }
    }
}

// y[o] += t x[o] for o < n, four at a time and the rest one by one.
[[gnu::always_inline]] inline void axpy(double* y, double t, const double* x, Index n) {
  Index o = 0;
  for (; o + kLanes <= n; o += kLanes) lane(y + o) += t * vec(x + o);
  for (; o < n; ++o) y[o] += t * x[o];
}

// The intermediates of sci_H22T3 from X3, ZO(a,k,i,j) = sum_emf L2(e,f,j,m)
// X3(a,e,f,k,i,m) and ZV(a,b,c,i) = sum_men L2(c,e,m,n) X3(a,b,e,i,m,n),
// into the generated layouts: a run of a (of a and b for ZV) at a time, in
// place over X3 (no scratch: the arena's high-water mark is printed).
QV_LANE_CLONES void h22t3_z(double* ZO, double* ZV, const double* L2, const double* X3, Index no, Index nv) {
  for (Index o = 0; o < nv * no * no * no; ++o) ZO[o] = 0;
  for (Index o = 0; o < nv * nv * nv * no; ++o) ZV[o] = 0;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index e = 0; e < nv; ++e)
        for (Index m = 0; m < no; ++m)
          for (Index f = 0; f < nv; ++f) {
            const double t = L2[at4(e, f, j, m, nv, nv, no)];
            for (Index k = 0; k < no; ++k)
              axpy(ZO + at4(0, k, i, j, nv, no, no), t, X3 + at6(0, e, f, k, i, m, nv, nv, nv, no, no), nv);
          }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e)
          for (Index n = 0; n < no; ++n)
            axpy(ZV + at4(0, 0, c, i, nv, nv, nv), L2[at4(c, e, m, n, nv, nv, no)],
                 X3 + at6(0, 0, e, i, m, n, nv, nv, nv, no, no), nv * nv);
}

// The canonical elements a < b, i < j of sci_H22T3 from its intermediates,
// the a < b of one pair four at a time over copies padded in a, each
// written on its signed copies as the generated loops write them.
QV_LANE_CLONES void h22t3_elements(double* R2, const double* X3, const double* Fvo, const double* Rvooo,
                                   const double* Rvvvo, double x, const double* MO, const double* ZO, const double* MW,
                                   const double* MF, const double* MV, const double* ZV, const double* MN, Index no,
                                   Index nv) {
  const Index nvp = padded(nv), n3 = nvp * nv * nv * no * no * no, n4 = nvp * nv * nv * no;
  double* q[13];
  const Index size[13] = {nvp * no * no * no, nvp * no, n3,      n3, n3, n4, n4, n4, n4, n4,
                          nvp * no * no * no, n4,       nvp * nv};
  std::vector<double> room;
  zeroed(room, q, 13, size);
  // ZOp(a,k,i,j), Fvop(a,m), X3p(a,b,c,i,j,k), X3s(a,b,..) = X3(b,a,..), X3c(a,b,c,..) = X3(b,c,a,..),
  // MVp(a,e,f,m), ZVt(a,e,c,i) = ZV(e,a,c,i), ZVp(a,b,e,m), Rvp(a,c,e,j), RvT(a,c,e,j) = Rvvvo(c,a,e,j),
  // Rop(a,n,i,m), MNt(a,e,f,m) = MN(e,f,a,m); S the elements of one pair (i,j), formed side by side:
  // each term's loops run outside the block, whose reads of X3 are then contiguous.
  double *const ZOp = q[0], *const Fvop = q[1], *const X3p = q[2], *const X3s = q[3], *const X3c = q[4],
                *const MVp = q[5], *const ZVt = q[6], *const ZVp = q[7], *const Rvp = q[8], *const RvT = q[9],
                *const Rop = q[10], *const MNt = q[11], *const S = q[12];
  auto p4 = [&](Index a, Index b, Index c, Index d, Index n2, Index m3) { return a + nvp * (b + n2 * (c + m3 * d)); };
  auto p6 = [&](Index a, Index b, Index c, Index i, Index j, Index k) {
    return a + nvp * (b + nv * (c + nv * (i + no * (j + no * k))));
  };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          ZOp[p4(a, k, i, j, no, no)] = ZO[at4(a, k, i, j, nv, no, no)];
          Rop[p4(a, k, i, j, no, no)] = Rvooo[at4(a, k, i, j, nv, no, no)];
        }
  for (Index m = 0; m < no; ++m)
    for (Index a = 0; a < nv; ++a) Fvop[a + nvp * m] = Fvo[at2(a, m, nv)];
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index i = 0; i < no; ++i)
        for (Index c = 0; c < nv; ++c)
          for (Index b = 0; b < nv; ++b)
            for (Index a = 0; a < nv; ++a) {
              const double t = X3[at6(a, b, c, i, j, k, nv, nv, nv, no, no)];
              X3p[p6(a, b, c, i, j, k)] = t;
              X3s[p6(b, a, c, i, j, k)] = t;
              X3c[p6(c, a, b, i, j, k)] = t;
            }
  for (Index d = 0; d < no; ++d)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const Index g = at4(a, b, c, d, nv, nv, nv);
          MVp[p4(a, b, c, d, nv, nv)] = MV[g];
          ZVt[p4(b, a, c, d, nv, nv)] = ZV[g];
          ZVp[p4(a, b, c, d, nv, nv)] = ZV[g];
          Rvp[p4(a, b, c, d, nv, nv)] = Rvvvo[g];
          RvT[p4(b, a, c, d, nv, nv)] = Rvvvo[g];
          MNt[p4(c, a, b, d, nv, nv)] = MN[g];
        }
  auto V = [](const double* p) -> const v4u& { return vec(p); };
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < j; ++i) {
      for (Index o = 0; o < nvp * nv; ++o) S[o] = 0;
      for (Index m = 0; m < no; ++m) {
        for (Index b = 0; b < nv; ++b)
          for (Index a0 = 0; a0 < b; a0 += kLanes)
            lane(S + a0 + nvp * b) += V(ZOp + p4(a0, j, i, m, no, no)) * Fvo[at2(b, m, nv)] +
                                      ZO[at4(b, i, j, m, nv, no, no)] * V(Fvop + a0 + nvp * m) -
                                      V(ZOp + p4(a0, i, j, m, no, no)) * Fvo[at2(b, m, nv)] -
                                      ZO[at4(b, j, i, m, nv, no, no)] * V(Fvop + a0 + nvp * m) +
                                      V(ZOp + p4(a0, i, m, m, no, no)) * Fvo[at2(b, j, nv)] +
                                      ZO[at4(b, j, m, m, nv, no, no)] * V(Fvop + a0 + nvp * i) -
                                      V(ZOp + p4(a0, j, m, m, no, no)) * Fvo[at2(b, i, nv)] -
                                      ZO[at4(b, i, m, m, nv, no, no)] * V(Fvop + a0 + nvp * j);
      }
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n)
          for (Index e = 0; e < nv; ++e) {
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 < b; a0 += kLanes)
                lane(S + a0 + nvp * b) +=
                    (V(X3s + p6(a0, b, e, j, i, n)) - V(X3p + p6(a0, b, e, j, i, n))) *
                        MF[at4(e, m, n, m, nv, no, no)] +
                    (V(X3s + p6(a0, b, e, i, m, n)) - V(X3p + p6(a0, b, e, i, m, n))) *
                        MF[at4(e, j, n, m, nv, no, no)] +
                    (V(X3s + p6(a0, b, e, j, n, m)) - V(X3p + p6(a0, b, e, j, n, m))) *
                        MF[at4(e, i, n, m, nv, no, no)] +
                    (V(X3s + p6(a0, b, e, i, j, m)) - V(X3p + p6(a0, b, e, i, j, m))) * MF[at4(e, n, n, m, nv, no, no)];
          }
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e)
          for (Index f = 0; f < nv; ++f) {
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 < b; a0 += kLanes)
                lane(S + a0 + nvp * b) +=
                    MV[at4(e, e, f, m, nv, nv, nv)] *
                        (V(X3s + p6(a0, f, b, i, j, m)) - V(X3s + p6(a0, f, b, j, i, m))) +
                    2 * V(MVp + p4(a0, e, f, m, nv, nv)) *
                        (X3[at6(f, b, e, i, j, m, nv, nv, nv, no, no)] -
                         X3[at6(f, b, e, j, i, m, nv, nv, nv, no, no)]) +
                    MV[at4(b, e, f, m, nv, nv, nv)] * (V(X3s + p6(a0, f, e, j, i, m)) - V(X3s + p6(a0, f, e, i, j, m)) +
                                                       V(X3c + p6(a0, f, e, i, j, m)) - V(X3c + p6(a0, f, e, j, i, m)));
          }
      for (Index c = 0; c < nv; ++c)
        for (Index e = 0; e < nv; ++e) {
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 < b; a0 += kLanes)
              lane(S + a0 + nvp * b) += 2 * V(ZVt + p4(a0, e, c, i, nv, nv)) * Rvvvo[at4(b, c, e, j, nv, nv, nv)] -
                                        2 * V(ZVt + p4(a0, e, c, j, nv, nv)) * Rvvvo[at4(b, c, e, i, nv, nv, nv)] +
                                        ZV[at4(e, b, c, i, nv, nv, nv)] *
                                            (V(RvT + p4(a0, c, e, j, nv, nv)) - V(Rvp + p4(a0, c, e, j, nv, nv))) +
                                        ZV[at4(e, b, c, j, nv, nv, nv)] *
                                            (V(Rvp + p4(a0, c, e, i, nv, nv)) - V(RvT + p4(a0, c, e, i, nv, nv))) +
                                        ZV[at4(e, c, c, i, nv, nv, nv)] * V(Rvp + p4(a0, b, e, j, nv, nv)) -
                                        ZV[at4(e, c, c, j, nv, nv, nv)] * V(Rvp + p4(a0, b, e, i, nv, nv));
        }
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e)
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 < b; a0 += kLanes)
              lane(S + a0 + nvp * b) += V(Rvp + p4(a0, b, e, m, nv, nv)) *
                                        (ZO[at4(e, j, i, m, nv, no, no)] - ZO[at4(e, i, j, m, nv, no, no)]);
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n)
          for (Index e = 0; e < nv; ++e)
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 < b; a0 += kLanes)
                lane(S + a0 + nvp * b) += V(X3s + p6(a0, e, b, i, n, m)) * MW[at4(e, j, n, m, nv, no, no)] -
                                          V(X3s + p6(a0, e, b, j, n, m)) * MW[at4(e, i, n, m, nv, no, no)];
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n)
          for (Index e = 0; e < nv; ++e) {
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 < b; a0 += kLanes)
                lane(S + a0 + nvp * b) +=
                    MO[at4(e, n, m, m, nv, no, no)] *
                        (V(X3s + p6(a0, b, e, n, i, j)) - V(X3p + p6(a0, b, e, n, i, j))) +
                    2 * MO[at4(e, n, m, i, nv, no, no)] *
                        (V(X3s + p6(a0, b, e, n, j, m)) - V(X3p + p6(a0, b, e, n, j, m))) +
                    MO[at4(e, n, m, j, nv, no, no)] * (V(X3s + p6(a0, b, e, n, m, i)) + V(X3p + p6(a0, b, e, n, i, m)) -
                                                       V(X3s + p6(a0, b, e, n, i, m)) - V(X3p + p6(a0, b, e, n, m, i)));
          }
      for (Index m = 0; m < no; ++m)
        for (Index n = 0; n < no; ++n) {
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 < b; a0 += kLanes)
              lane(S + a0 + nvp * b) += 2 * V(ZOp + p4(a0, n, i, m, no, no)) * Rvooo[at4(b, n, j, m, nv, no, no)] +
                                        2 * ZO[at4(b, n, j, m, nv, no, no)] * V(Rop + p4(a0, n, i, m, no, no)) -
                                        2 * V(ZOp + p4(a0, n, j, m, no, no)) * Rvooo[at4(b, n, i, m, nv, no, no)] -
                                        2 * ZO[at4(b, n, i, m, nv, no, no)] * V(Rop + p4(a0, n, j, m, no, no)) +
                                        V(ZOp + p4(a0, n, m, m, no, no)) * Rvooo[at4(b, n, i, j, nv, no, no)] -
                                        ZO[at4(b, n, m, m, nv, no, no)] * V(Rop + p4(a0, n, i, j, no, no));
        }
      for (Index e = 0; e < nv; ++e)
        for (Index m = 0; m < no; ++m)
          for (Index b = 0; b < nv; ++b)
            for (Index a0 = 0; a0 < b; a0 += kLanes)
              lane(S + a0 + nvp * b) -= 2 * Rvooo[at4(e, m, i, j, nv, no, no)] * V(ZVp + p4(a0, b, e, m, nv, nv));
      for (Index m = 0; m < no; ++m)
        for (Index e = 0; e < nv; ++e)
          for (Index f = 0; f < nv; ++f)
            for (Index b = 0; b < nv; ++b)
              for (Index a0 = 0; a0 < b; a0 += kLanes)
                lane(S + a0 + nvp * b) -=
                    V(MNt + p4(a0, e, f, m, nv, nv)) * X3[at6(b, e, f, m, i, j, nv, nv, nv, no, no)] +
                    MN[at4(e, f, b, m, nv, nv, nv)] * V(X3p + p6(a0, f, e, m, i, j));
      const double xs = 0.25 * x;
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < b; ++a) {
          R2[at4(a, b, i, j, nv, nv, no)] += xs * S[a + nvp * b];
          const double y = R2[at4(a, b, i, j, nv, nv, no)];
          R2[at4(b, a, j, i, nv, nv, no)] = y;
          R2[at4(b, a, i, j, nv, nv, no)] = R2[at4(a, b, j, i, nv, nv, no)] = -y;
        }
    }
}

// The pair sums of sci_H1T12, Qoo(j,i) = 1/2 sum_kdc T2(c,d,i,k) Rvvoo(c,d,j,k)
// for four j at a time and Qvv(e,a) = 1/2 sum_klc T2(a,c,l,k) Rvvoo(e,c,l,k)
// for four e, then its other terms as generated.
// The arrays of h1t12 in a kept room: the integrals (RT, Rp), T2 alone
// (Qoo, Qvv and their sums' runs qo, qv), T1 alone (Qvo).
enum H1T12Array { kR1T, kR1p, kQo, kQv, kQoo, kQvv, kQvo, kH1T12Arrays };

void h1t12_sizes(Index no, Index nv, Index* size) {
  const Index nvp = padded(nv), nop = padded(no);
  const Index s[kH1T12Arrays] = {nop * nv * nv * no, nvp * nv * no * no, nop, nvp, no * no, nv * nv, nv * no};
  std::copy(s, s + kH1T12Arrays, size);
}

// RT(j,c,d,k) = Rvvoo(c,d,j,k), Rp(e,c,l,k) = Rvvoo(e,c,l,k) padded in e.
void h1t12_integrals(double* RT, double* Rp, const double* Rvvoo, Index no, Index nv) {
  const Index nvp = padded(nv), nop = padded(no);
  for (Index k = 0; k < no; ++k)
    for (Index j = 0; j < no; ++j)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) {
          const double r = Rvvoo[at4(c, d, j, k, nv, nv, no)];
          RT[j + nop * (c + nv * (d + nv * k))] = r;
          Rp[c + nvp * (d + nv * (j + no * k))] = r;
        }
}

// Qoo, Qvv of T2 (qo, qv their runs, padded).
QV_LANE_CLONES void h1t12_t2(double* Qoo, double* Qvv, double* qo, double* qv, const double* RT, const double* Rp,
                             const double* T2, Index no, Index nv) {
  const Index nvp = padded(nv), nop = padded(no);
  for (Index i = 0; i < no; ++i) {
    for (Index j = 0; j < nop; ++j) qo[j] = 0;
    for (Index k = 0; k < no; ++k)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) {
          const double t = T2[at4(c, d, i, k, nv, nv, no)];
          const double* const r = RT + nop * (c + nv * (d + nv * k));
          for (Index j0 = 0; j0 < no; j0 += kLanes) lane(qo + j0) += t * vec(r + j0);
        }
    for (Index j = 0; j < no; ++j) Qoo[at2(j, i, no)] = 0.5 * qo[j];
  }
  for (Index a = 0; a < nv; ++a) {
    for (Index e = 0; e < nvp; ++e) qv[e] = 0;
    for (Index k = 0; k < no; ++k)
      for (Index l = 0; l < no; ++l)
        for (Index c = 0; c < nv; ++c) {
          const double t = T2[at4(a, c, l, k, nv, nv, no)];
          const double* const r = Rp + nvp * (c + nv * (l + no * k));
          for (Index e0 = 0; e0 < nv; e0 += kLanes) lane(qv + e0) += t * vec(r + e0);
        }
    for (Index e = 0; e < nv; ++e) Qvv[at2(e, a, nv)] = 0.5 * qv[e];
  }
}

// Qvo of T1.
void h1t12_t1(double* Qvo, const double* T1, const double* Rvvoo, Index no, Index nv) {
  for (Index k = 0; k < no; ++k)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index l = 0; l < no; ++l)
        for (Index d = 0; d < nv; ++d) s += T1[at2(d, l, nv)] * Rvvoo[at4(c, d, k, l, nv, nv, no)];
      Qvo[at2(c, k, nv)] = s;
    }
}

void h1t12_final(double* Y1, const double* T1, const double* T2, const double* Qoo, const double* Qvv,
                 const double* Qvo, double x, Index no, Index nv) {
  double e2 = 0;
  for (Index i = 0; i < no; ++i) e2 += Qoo[at2(i, i, no)];
  e2 *= 0.5;
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = T1[at2(a, i, nv)] * e2;
      for (Index k = 0; k < no; ++k) s -= Qoo[at2(k, i, no)] * T1[at2(a, k, nv)];
      for (Index e = 0; e < nv; ++e) s -= Qvv[at2(e, a, nv)] * T1[at2(e, i, nv)];
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += T2[at4(a, c, i, k, nv, nv, no)] * Qvo[at2(c, k, nv)];
      Y1[at2(a, i, nv)] += x * s;
    }
}

void h1t12(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, double* Qoo, double* Qvo,
           double* Qvv, Index no, Index nv) {
  Index size[kH1T12Arrays];
  h1t12_sizes(no, nv, size);
  double* q[4];
  std::vector<double> room;
  zeroed(room, q, 4, size);
  h1t12_integrals(q[kR1T], q[kR1p], Rvvoo, no, nv);
  h1t12_t2(Qoo, Qvv, q[kQo], q[kQv], q[kR1T], q[kR1p], T2, no, nv);
  h1t12_t1(Qvo, T1, Rvvoo, no, nv);
  h1t12_final(Y1, T1, T2, Qoo, Qvv, Qvo, x, no, nv);
}

// The arrays of h2t1111 (the generated sci_H2T1111's two passes), by what
// each is made of: the integrals (V2p, V2 padded in c); X1 alone (X1p, X1
// padded in b; X1t(m,c) = X1(c,m) padded in m; Tx(c,n,i,j) = sum_d V2(c,d,i,j)
// X1(d,n), the Tvo of both passes; the first pass's Woooo, Qoo, q0, Zvo and
// its ladder's Tvo, Lx(b,k,i,j) = sum_l X1(b,l) Woooo(i,j,l,k)); Y1 alone
// (Y1p, Y1t); the work of a call (the second pass's Woooo, Qoo, Zvo, the
// first's Zyvo, one pair's sums Sm and Tp, the ladder's block Lc).
enum H2T1111Array {
  kV2p,
  kX1p,
  kX1t,
  kTx,
  kW1,
  kQ1,
  kQ0,
  kZ1,
  kLx,
  kY1p,
  kY1t,
  kW2,
  kQ2,
  kZ2,
  kZy,
  kSm,
  kTp,
  kLc,
  kH2T1111Arrays
};

void h2t1111_sizes(Index no, Index nv, Index* size) {
  const Index nvp = padded(nv), nop = padded(no), oo = no * no;
  const Index s[kH2T1111Arrays] = {nvp * nv * oo, nvp * no,      nop * nv, nvp * no * oo, oo * oo, oo, 1,
                                   nv * no,       nvp * no * oo, nvp * no, nop * nv,      oo * oo, oo, nv * no,
                                   nv * no,       nop * no,      nvp * no, nvp * nv};
  std::copy(s, s + kH2T1111Arrays, size);
}

Index h2t1111_room(Index no, Index nv) {
  Index size[kH2T1111Arrays], total = 0;
  h2t1111_sizes(no, nv, size);
  for (Index s : size) total += padded(s);
  return total;
}

void h2t1111_carve(double* base, Index no, Index nv, double** q) {
  Index size[kH2T1111Arrays], at = 0;
  h2t1111_sizes(no, nv, size);
  for (int k = 0; k < kH2T1111Arrays; ++k) {
    q[k] = base + at;
    at += padded(size[k]);
  }
}

void h2t1111_integrals(double* const* q, const double* V2, Index no, Index nv) {
  const Index nvp = padded(nv);
  double* const V2p = q[kV2p];
  for (Index p = 0; p < no * no; ++p)
    for (Index d = 0; d < nv; ++d)
      for (Index c = 0; c < nv; ++c) V2p[c + nvp * (d + nv * p)] = V2[c + nv * (d + nv * p)];
}

// Z(a,i) = -sum_k Q(i,k) X(a,k), as generated.
void h2t1111_trace(double* Z, const double* Q, const double* X, Index no, Index nv) {
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += Q[at2(i, k, no)] * X[at2(a, k, nv)];
      Z[at2(a, i, nv)] = -s;
    }
}

// Q(m,i) = sum_k (f W(m,k,i,k) - g W(k,m,i,k)), f = 1, g = 0 over spin orbitals; the trace of Q.
double h2t1111_pair_trace(double* Q, const double* W, Index no) {
  for (Index i = 0; i < no; ++i)
    for (Index m = 0; m < no; ++m) {
      const double f = 1.0;
      const double g = 0.0;
      double s = 0;
      for (Index k = 0; k < no; ++k) s += f * W[at4(m, k, i, k, no, no, no)] - g * W[at4(k, m, i, k, no, no, no)];
      Q[at2(m, i, no)] = s;
    }
  double q0 = 0;
  for (Index i = 0; i < no; ++i) q0 += Q[at2(i, i, no)];
  return q0;
}

// P(a,k) = X(a,k) padded in a, Pt(m,c) = X(c,m) padded in m.
void h2t1111_copies(double* P, double* Pt, const double* X, Index no, Index nv) {
  const Index nvp = padded(nv), nop = padded(no);
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a) {
      P[a + nvp * k] = X[at2(a, k, nv)];
      Pt[k + nop * a] = X[at2(a, k, nv)];
    }
}

// Out(b,k) = sum_l P(b,l) W(i,j,l,k) for one pair, b four at a time (P padded in b).
[[gnu::always_inline]] inline void h2t1111_ladder_sums(double* Out, const double* P, const double* W, Index i, Index j,
                                                       Index no, Index nv) {
  const Index nvp = padded(nv);
  for (Index k = 0; k < no; ++k)
    for (Index b0 = 0; b0 < nv; b0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index l = 0; l < no; ++l) s += vec(P + b0 + nvp * l) * W[at4(i, j, l, k, no, no, no)];
      store(Out + b0 + nvp * k, s);
    }
}

// Lc(a,b) = sum_n P(a,n) T(b,n), a four at a time (P and T padded in their first index).
[[gnu::always_inline]] inline void h2t1111_closure(double* Lc, const double* P, const double* T, Index no, Index nv) {
  const Index nvp = padded(nv);
  for (Index b = 0; b < nv; ++b)
    for (Index a0 = 0; a0 < nv; a0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index n = 0; n < no; ++n) s += vec(P + a0 + nvp * n) * T[b + nvp * n];
      store(Lc + a0 + nvp * b, s);
    }
}

// The X1 side. V2p formed.
QV_LANE_CLONES void h2t1111_x1(double* const* q, const double* X1, Index no, Index nv) {
  const Index nvp = padded(nv), nop = padded(no);
  double *const X1p = q[kX1p], *const X1t = q[kX1t], *const Tx = q[kTx], *const W1 = q[kW1], *const Lx = q[kLx];
  const double* const V2p = q[kV2p];
  h2t1111_copies(X1p, X1t, X1, no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      const Index p = i + no * j;
      double* const T = Tx + nvp * no * p;
      for (Index n = 0; n < no; ++n)
        for (Index c0 = 0; c0 < nv; c0 += kLanes) {
          v4 t;
          splat(t, 0.0);
          for (Index d = 0; d < nv; ++d) t += vec(V2p + c0 + nvp * (d + nv * p)) * X1[at2(d, n, nv)];
          store(T + c0 + nvp * n, t);
        }
      // Woooo(m,n,i,j) = 0 + sum_c X1(c,m) Tvo(c,n), m four at a time.
      double* const Sm = q[kSm];
      for (Index n = 0; n < no; ++n)
        for (Index m0 = 0; m0 < no; m0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index c = 0; c < nv; ++c) s += vec(X1t + m0 + nop * c) * T[c + nvp * n];
          store(Sm + m0 + nop * n, s);
        }
      const double z = 0.0;
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m) {
          W1[at4(m, n, i, j, no, no, no)] = z;
          W1[at4(m, n, i, j, no, no, no)] += Sm[m + nop * n];
        }
    }
  q[kQ0][0] = h2t1111_pair_trace(q[kQ1], W1, no);
  h2t1111_trace(q[kZ1], q[kQ1], X1, no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) h2t1111_ladder_sums(Lx + nvp * no * (i + no * j), X1p, W1, i, j, no, nv);
}

// R2 += the two passes. Both sides and V2p formed.
QV_LANE_CLONES void h2t1111_passes(double* R2, const double* X1, const double* Y1, double* const* w, double x, Index no,
                                   Index nv) {
  const Index nvp = padded(nv), nop = padded(no);
  const double *const Y1p = w[kY1p], *const Y1t = w[kY1t], *const X1p = w[kX1p], *const Tx = w[kTx], *const Lx = w[kLx],
                      *const Zvo = w[kZ1];
  double *const Zyvo = w[kZy], *const W2 = w[kW2], *const Sm = w[kSm], *const Tp = w[kTp], *const Lc = w[kLc];
  // The first pass.
  const double q0 = w[kQ0][0];
  h2t1111_trace(Zyvo, w[kQ1], Y1, no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double p = Y1[at2(a, i, nv)] * X1[at2(b, j, nv)] + X1[at2(a, i, nv)] * Y1[at2(b, j, nv)] -
                           Y1[at2(a, j, nv)] * X1[at2(b, i, nv)] - X1[at2(a, j, nv)] * Y1[at2(b, i, nv)];
          const double q = Zyvo[at2(a, i, nv)] * X1[at2(b, j, nv)] + X1[at2(a, i, nv)] * Zyvo[at2(b, j, nv)] +
                           Y1[at2(a, i, nv)] * Zvo[at2(b, j, nv)] + Zvo[at2(a, i, nv)] * Y1[at2(b, j, nv)] -
                           Y1[at2(a, j, nv)] * Zvo[at2(b, i, nv)] - Zvo[at2(a, j, nv)] * Y1[at2(b, i, nv)] -
                           Zyvo[at2(a, j, nv)] * X1[at2(b, i, nv)] - X1[at2(a, j, nv)] * Zyvo[at2(b, i, nv)];
          R2[at4(a, b, i, j, nv, nv, no)] += 3 * x * q0 * p + 6 * x * q;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      h2t1111_closure(Lc, Y1p, Lx + nvp * no * (i + no * j), no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double u = 3 * x * Lc[a + nvp * b];
          R2[at4(b, a, i, j, nv, nv, no)] += u;
          R2[at4(a, b, j, i, nv, nv, no)] += u;
          R2[at4(a, b, i, j, nv, nv, no)] -= u;
          R2[at4(b, a, j, i, nv, nv, no)] -= u;
        }
    }
  // The second pass: its Tvo is the first's.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      const double* const T = Tx + nvp * no * (i + no * j);
      for (Index n = 0; n < no; ++n)
        for (Index m0 = 0; m0 < no; m0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index c = 0; c < nv; ++c) s += vec(Y1t + m0 + nop * c) * T[c + nvp * n];
          store(Sm + m0 + nop * n, s);
        }
      const double z = 0.0;
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m) W2[at4(m, n, i, j, no, no, no)] = z;
      for (Index n = 0; n < no; ++n)
        for (Index m = 0; m < no; ++m) {
          const double s = Sm[m + nop * n];
          W2[at4(m, n, i, j, no, no, no)] += s;
          W2[at4(n, m, i, j, no, no, no)] -= s;
        }
    }
  const double p0 = h2t1111_pair_trace(w[kQ2], W2, no);
  double* const Z2 = w[kZ2];
  h2t1111_trace(Z2, w[kQ2], X1, no, nv);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double p = X1[at2(a, i, nv)] * X1[at2(b, j, nv)] - X1[at2(a, j, nv)] * X1[at2(b, i, nv)];
          const double q = X1[at2(a, i, nv)] * Z2[at2(b, j, nv)] + Z2[at2(a, i, nv)] * X1[at2(b, j, nv)] -
                           X1[at2(a, j, nv)] * Z2[at2(b, i, nv)] - Z2[at2(a, j, nv)] * X1[at2(b, i, nv)];
          R2[at4(a, b, i, j, nv, nv, no)] += 3 * x * p0 * p + 6 * x * q;
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      h2t1111_ladder_sums(Tp, X1p, W2, i, j, no, nv);
      h2t1111_closure(Lc, X1p, Tp, no, nv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          const double u = 3 * x * Lc[a + nvp * b];
          R2[at4(b, a, i, j, nv, nv, no)] += u;
          R2[at4(a, b, i, j, nv, nv, no)] -= u;
        }
    }
}

}  // namespace

// The lane forms hold in the arena the arrays the generated loops carve there (unused).
void sci_H2T12_lanes(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv) {
  const Index no = No, nv = Nv;
  double* held[6];
  const Index generated[6] = {nv * no * nv * no, nv * no * no * no, no * no * no * no, nv * no, nv * nv, no * no};
  double* block = arena_carve(held, 6, [&](int k) { return generated[k]; });
  if (No > 0 && Nv > 0) h2t12(Y2, T1, T2, Fvo, Rvooo, Rvvvo, x, No, Nv);
  arena_free(block);
}

void sci_H2T12_keep(KeptProduct& kept, int side, const double* T, const double* Fvo, const double* Rvooo,
                    const double* Rvvvo, int No, int Nv) {
  assert(side == 1 || side == 2);
  kept = KeptProduct{{}, No, Nv, side};
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  kept.room.assign(static_cast<size_t>(h2t12_room(no, nv)), 0.0);
  double* q[kH2T12Arrays];
  h2t12_carve(kept.room.data(), no, nv, q);
  h2t12_integrals(q, Rvvvo, no, nv);
  if (side == 1)
    h2t12_t1(q, T, Fvo, Rvooo, no, nv);
  else
    h2t12_t2(q, T, Fvo, Rvooo, no, nv);
}

void sci_H2T12_kept(double* Y2, KeptProduct& kept, const double* T1, const double* T2, const double* Fvo,
                    const double* Rvooo, const double* Rvvvo, double x) {
  (void)Rvvvo;  // in the kept RT
  const Index no = kept.No, nv = kept.Nv;
  double* held[6];
  const Index generated[6] = {nv * no * nv * no, nv * no * no * no, no * no * no * no, nv * no, nv * nv, no * no};
  double* block = arena_carve(held, 6, [&](int k) { return generated[k]; });
  if (no > 0 && nv > 0) {
    double* q[kH2T12Arrays];
    h2t12_carve(kept.room.data(), no, nv, q);
    if (kept.side == 1)
      h2t12_t2(q, T2, Fvo, Rvooo, no, nv);
    else
      h2t12_t1(q, T1, Fvo, Rvooo, no, nv);
    h2t12_pairs(Y2, T1, T2, q, x, no, nv);
  }
  arena_free(block);
}

void sci_H2T1111_lanes(double* R2, const double* X1, const double* Y1, const double* V2, double x, int No, int Nv) {
  KeptProduct kept;
  sci_H2T1111_keep(kept, X1, V2, No, Nv);
  sci_H2T1111_kept(R2, kept, X1, Y1, x);
}

void sci_H2T1111_keep(KeptProduct& kept, const double* X1, const double* V2, int No, int Nv) {
  kept = KeptProduct{{}, No, Nv, 1};
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  kept.room.assign(static_cast<size_t>(h2t1111_room(no, nv)), 0.0);
  double* q[kH2T1111Arrays];
  h2t1111_carve(kept.room.data(), no, nv, q);
  h2t1111_integrals(q, V2, no, nv);
  h2t1111_x1(q, X1, no, nv);
}

void sci_H2T1111_kept(double* R2, KeptProduct& kept, const double* X1, const double* Y1, double x) {
  const Index no = kept.No, nv = kept.Nv;
  double* held[5];
  const Index generated[5] = {no * no * no * no, no * no, nv * no, nv * no, nv * no};
  double* block = arena_carve(held, 5, [&](int k) { return generated[k]; });
  if (no > 0 && nv > 0) {
    double* q[kH2T1111Arrays];
    h2t1111_carve(kept.room.data(), no, nv, q);
    h2t1111_copies(q[kY1p], q[kY1t], Y1, no, nv);
    h2t1111_passes(R2, X1, Y1, q, x, no, nv);
  }
  arena_free(block);
}

void sci_H2T22_lanes(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  double* held[4];
  const Index generated[4] = {no * no * no * no, nv * no * nv * no, no * no, nv * nv};
  double* block = arena_carve(held, 4, [&](int k) { return generated[k]; });
  h2t22(R2, X2, Y2, V2, x, No, Nv);
  arena_free(block);
}

void sci_H2T22_keep(KeptProduct& kept, int side, const double* X, const double* V2, int No, int Nv) {
  assert(side == 1 || side == 2);
  kept = KeptProduct{{}, No, Nv, side};
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  kept.room.assign(static_cast<size_t>(h2t22_room(no, nv)), 0.0);
  double* q[kH2T22Arrays];
  h2t22_carve(kept.room.data(), no, nv, q);
  h2t22_integrals(q, V2, no, nv);
  if (side == 1)
    h2t22_x2(q, X, V2, no, nv);
  else
    h2t22_y2(q, X, no, nv);
}

void sci_H2T22_kept(double* R2, KeptProduct& kept, const double* X2, const double* Y2, const double* V2, double x) {
  const Index no = kept.No, nv = kept.Nv;
  if (no <= 0 || nv <= 0) return;
  double* held[4];
  const Index generated[4] = {no * no * no * no, nv * no * nv * no, no * no, nv * nv};
  double* block = arena_carve(held, 4, [&](int k) { return generated[k]; });
  double* q[kH2T22Arrays];
  h2t22_carve(kept.room.data(), no, nv, q);
  if (kept.side == 1)
    h2t22_y2(q, Y2, no, nv);
  else
    h2t22_x2(q, X2, V2, no, nv);
  h2t22_pairs(R2, Y2, q, x, no, nv);
  arena_free(block);
}

void sci_H2T2_lanes(double* G2, const double* T2, const double* Foo, const double* Fvv, const double* Roooo,
                    const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  h2t2(G2, T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
}

void sci_H22T3_lanes(double* R2, const double* L2, const double* X3, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  double* scratch[7];
  const Index scratch_size[7] = {nv * no * no * no, nv * no * no * no, nv * no * no * no, nv * no * no * no,
                                 nv * nv * nv * no, nv * nv * nv * no, nv * nv * nv * no};
  double* block = arena_carve(scratch, 7, [&](int k) { return scratch_size[k]; });
  double *const MO = scratch[0], *const ZO = scratch[1], *const MW = scratch[2], *const MF = scratch[3],
                *const MV = scratch[4], *const ZV = scratch[5], *const MN = scratch[6];
  h22t3_z(ZO, ZV, L2, X3, no, nv);
  // The generated loops' other sums, each on its own.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a = 0; a < nv; ++a) {
          double mf = 0, mo = 0, mw = 0;
          for (Index e = 0; e < nv; ++e) {
            mf += L2[at4(a, e, i, j, nv, nv, no)] * Fvo[at2(e, k, nv)];
            for (Index m = 0; m < no; ++m) mo += L2[at4(a, e, i, m, nv, nv, no)] * Rvooo[at4(e, k, m, j, nv, no, no)];
            for (Index f = 0; f < nv; ++f) mw += L2[at4(e, f, i, j, nv, nv, no)] * Rvvvo[at4(e, f, a, k, nv, nv, nv)];
          }
          MF[at4(a, k, i, j, nv, no, no)] = mf;
          MO[at4(a, k, i, j, nv, no, no)] = mo;
          MW[at4(a, k, i, j, nv, no, no)] = mw;
        }
  for (Index i = 0; i < no; ++i)
    for (Index c = 0; c < nv; ++c)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          double mv = 0, mn = 0;
          for (Index m = 0; m < no; ++m) {
            for (Index e = 0; e < nv; ++e) mv += L2[at4(b, e, i, m, nv, nv, no)] * Rvvvo[at4(a, e, c, m, nv, nv, nv)];
            for (Index n = 0; n < no; ++n) mn += L2[at4(a, b, m, n, nv, nv, no)] * Rvooo[at4(c, i, m, n, nv, no, no)];
          }
          MV[at4(a, b, c, i, nv, nv, nv)] = mv;
          MN[at4(a, b, c, i, nv, nv, nv)] = mn;
        }
  h22t3_elements(R2, X3, Fvo, Rvooo, Rvvvo, x, MO, ZO, MW, MF, MV, ZV, MN, no, nv);
  arena_free(block);
}

void sci_H1T12_keep(KeptProduct& kept, int side, const double* T, const double* Rvvoo, int No, int Nv) {
  assert(side == 1 || side == 2);
  kept = KeptProduct{{}, No, Nv, side};
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  Index size[kH1T12Arrays];
  h1t12_sizes(no, nv, size);
  double* q[kH1T12Arrays];
  zeroed(kept.room, q, kH1T12Arrays, size);
  h1t12_integrals(q[kR1T], q[kR1p], Rvvoo, no, nv);
  if (side == 1)
    h1t12_t1(q[kQvo], T, Rvvoo, no, nv);
  else
    h1t12_t2(q[kQoo], q[kQvv], q[kQo], q[kQv], q[kR1T], q[kR1p], T, no, nv);
}

void sci_H1T12_kept(double* Y1, KeptProduct& kept, const double* T1, const double* T2, const double* Rvvoo, double x) {
  const Index no = kept.No, nv = kept.Nv;
  if (no <= 0 || nv <= 0) return;
  double* held[3];
  const Index held_size[3] = {no * no, nv * no, nv * nv};
  double* block = arena_carve(held, 3, [&](int k) { return held_size[k]; });
  Index size[kH1T12Arrays], at = 0;
  h1t12_sizes(no, nv, size);
  double* q[kH1T12Arrays];
  for (int k = 0; k < kH1T12Arrays; ++k) {
    q[k] = kept.room.data() + at;
    at += size[k];
  }
  if (kept.side == 1)
    h1t12_t2(q[kQoo], q[kQvv], q[kQo], q[kQv], q[kR1T], q[kR1p], T2, no, nv);
  else
    h1t12_t1(q[kQvo], T1, Rvvoo, no, nv);
  h1t12_final(Y1, T1, T2, q[kQoo], q[kQvv], q[kQvo], x, no, nv);
  arena_free(block);
}

void sci_H1T12_lanes(double* Y1, const double* T1, const double* T2, const double* Rvvoo, double x, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  const Index no = No, nv = Nv;
  double* scratch[3];
  const Index scratch_size[3] = {no * no, nv * no, nv * nv};
  double* block = arena_carve(scratch, 3, [&](int k) { return scratch_size[k]; });
  h1t12(Y1, T1, T2, Rvvoo, x, scratch[0], scratch[1], scratch[2], no, nv);
  arena_free(block);
}

}  // namespace qv
