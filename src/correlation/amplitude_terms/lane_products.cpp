// The lane forms of sci_H2T12 and sci_H2T22 (their equations in
// gen/singles_doubles_products.cpp and gen/doubles_products.cpp). The
// generated loops reduce over strided operands one element at a time; here
// each reduction runs for four consecutive a (or b, or pairs kl) at once in
// a fixed vector, over copies padded in that index (zero past Nv), so every
// load is contiguous and each lane adds its terms in the generated order:
// the same bits, on every instruction set.
// Scratch from the arena, per call: sci_H2T12 about 3 Nv No^2 Nv + Nv^3 No
// + Nv No^3 + No^4 (Nv rounded up to four), sci_H2T22 2 Nv^2 No^2 + No^4
// + No^2 Nv^2 padded alike.
//
// Tests: tests/correlation/amplitude_terms/lane_products_test.cpp (the same
// bits as the generated kernels).
#include "correlation/amplitude_terms/lane_products.hpp"

#include <algorithm>
#include <cstring>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

constexpr Index kLanes = 4;

Index padded(Index n) { return (n + kLanes - 1) / kLanes * kLanes; }

// Four doubles at p, aligned or not, read in place (a reference: a vector
// returned by value would change the calling convention with the clone).
using v4u = double __attribute__((vector_size(32), aligned(8), may_alias));
[[gnu::always_inline]] inline const v4u& vec(const double* p) { return *reinterpret_cast<const v4u*>(p); }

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

// Arena arrays carved and zeroed: the padding lanes must hold zero.
double* zeroed(double** p, int n, const Index* size) {
  double* block = arena_carve(p, n, [&](int k) { return size[k]; });
  Index total = 0;
  for (int k = 0; k < n; ++k) total += size[k];
  std::memset(block, 0, sizeof(double) * static_cast<size_t>(total));
  return block;
}

QV_LANE_CLONES void h2t12(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
                          const double* Rvvvo, double x, Index no, Index nv) {
  const Index nvp = padded(nv);
  double* q[10];
  const Index size[10] = {nvp * no,      nvp * nv * no * no, nvp * nv * no * no, nvp * nv * nv * no, nvp * nv * no * no,
                          nvp * no * no * no, nvp * no, nvp * nv, no * no, no * no * no * no};
  double* block = zeroed(q, 10, size);
  // T1p(a,k), T2p(a,b,i,j), T2t(a,e,m,j) = T2(e,a,m,j), RT(a,e,f,k) = Rvvvo(e,f,a,k),
  // WvT(a,c,k,i) = Wvovo(c,k,a,i), Wq(a,k,i,j) = Wvooo, Wvo(a,i), WvvT(a,c) = Wvv(c,a).
  double *const T1p = q[0], *const T2p = q[1], *const T2t = q[2], *const RT = q[3], *const WvT = q[4],
                *const Wq = q[5], *const Wvo = q[6], *const WvvT = q[7], *const Woo = q[8], *const Woooo = q[9];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * (b + nv * (i + no * j)); };
  auto pq = [&](Index a, Index k, Index i, Index j) { return a + nvp * (k + no * (i + no * j)); };
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a) T1p[a + nvp * k] = T1[at2(a, k, nv)];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          T2p[p4(a, b, i, j)] = T2[at4(a, b, i, j, nv, nv, no)];
          T2t[p4(b, a, i, j)] = T2[at4(a, b, i, j, nv, nv, no)];
        }
  for (Index k = 0; k < no; ++k)
    for (Index a = 0; a < nv; ++a)
      for (Index f = 0; f < nv; ++f)
        for (Index e = 0; e < nv; ++e) RT[a + nvp * (e + nv * (f + nv * k))] = Rvvvo[at4(e, f, a, k, nv, nv, nv)];
  // pp = T1(a,i) Wvo(b,j) - T1(a,j) Wvo(b,i) - T1(b,i) Wvo(a,j) + T1(b,j) Wvo(a,i).
  auto pp = [&](v4& out, Index a0, Index b, Index i, Index j) {
    out = vec(T1p + a0 + nvp * i) * Wvo[b + nvp * j] - vec(T1p + a0 + nvp * j) * Wvo[b + nvp * i] -
           T1[at2(b, i, nv)] * vec(Wvo + a0 + nvp * j) + T1[at2(b, j, nv)] * vec(Wvo + a0 + nvp * i);
  };

  // Fvo.
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index c = 0; c < nv; ++c) s += Fvo[at2(c, k, nv)] * T1[at2(c, i, nv)];
      Woo[at2(k, i, no)] = s;
    }
  double tau = 0;
  for (Index k = 0; k < no; ++k) tau += Woo[at2(k, k, no)];
  for (Index i = 0; i < no; ++i)
    for (Index a0 = 0; a0 < nv; a0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index k = 0; k < no; ++k)
        for (Index c = 0; c < nv; ++c) s += vec(T2t + p4(a0, c, k, i)) * Fvo[at2(c, k, nv)];
      store(Wvo + a0 + nvp * i, s);
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += Fvo[at2(c, k, nv)] * T1[at2(a, k, nv)];
      WvvT[a + nvp * c] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s;
          pp(s, a0, b, i, j);
          s = tau * vec(T2p + p4(a0, b, i, j)) + s;
          for (Index k = 0; k < no; ++k)
            s -= Woo[at2(k, i, no)] * vec(T2p + p4(a0, b, k, j)) + vec(T2p + p4(a0, b, i, k)) * Woo[at2(k, j, no)];
          for (Index c = 0; c < nv; ++c)
            s -= vec(WvvT + a0 + nvp * c) * T2[at4(c, b, i, j, nv, nv, no)] +
                 vec(T2p + p4(a0, c, i, j)) * WvvT[b + nvp * c];
          accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), s, x, std::min(kLanes, nv - a0), false);
        }

  // Rvvvo: WvT(b,a,k,i) = Wvovo(a,k,b,i) = sum_e T1(e,i) Rvvvo(e,a,b,k).
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k)
      for (Index a = 0; a < nv; ++a)
        for (Index b0 = 0; b0 < nv; b0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index e = 0; e < nv; ++e) s += T1[at2(e, i, nv)] * vec(RT + b0 + nvp * (e + nv * (a + nv * k)));
          store(WvT + p4(b0, a, k, i), s);
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index f = 0; f < nv; ++f)
            for (Index e = 0; e < nv; ++e)
              s += T2[at4(e, f, i, j, nv, nv, no)] * vec(RT + a0 + nvp * (e + nv * (f + nv * k)));
          store(Wq + pq(a0, k, i, j), s);
        }
  for (Index i = 0; i < no; ++i)
    for (Index a = 0; a < nv; ++a) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s += Wq[pq(a, k, i, k)];
      Wvo[a + nvp * i] = s;
    }
  for (Index a = 0; a < nv; ++a)
    for (Index c = 0; c < nv; ++c) {
      double s = 0;
      for (Index k = 0; k < no; ++k) s -= WvT[p4(a, c, k, k)];
      WvvT[a + nvp * c] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s;
          pp(s, a0, b, i, j);
          s = 0.5 * s;
          for (Index c = 0; c < nv; ++c)
            s += vec(T2p + p4(a0, c, i, j)) * WvvT[b + nvp * c] +
                 vec(WvvT + a0 + nvp * c) * T2[at4(c, b, i, j, nv, nv, no)];
          for (Index k = 0; k < no; ++k)
            for (Index c = 0; c < nv; ++c)
              s += vec(T2p + p4(a0, c, i, k)) * WvT[p4(b, c, k, j)] +
                   vec(WvT + p4(a0, c, k, i)) * T2[at4(c, b, k, j, nv, nv, no)] +
                   vec(T2p + p4(a0, c, k, j)) * WvT[p4(b, c, k, i)] +
                   T2[at4(c, b, i, k, nv, nv, no)] * vec(WvT + p4(a0, c, k, j));
          v4 u;
          splat(u, 0.0);
          for (Index k = 0; k < no; ++k)
            u += vec(T1p + a0 + nvp * k) * Wq[pq(b, k, i, j)] - T1[at2(b, k, nv)] * vec(Wq + pq(a0, k, i, j));
          const v4 v = s + 0.5 * u;
          accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), v, x, std::min(kLanes, nv - a0), false);
        }

  // Rvooo.
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index k = 0; k < no; ++k)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s;
          splat(s, 0.0);
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e)
              s += vec(T2t + p4(a0, e, m, j)) * Rvooo[at4(e, i, m, k, nv, no, no)] -
                   vec(T2t + p4(a0, e, m, i)) * Rvooo[at4(e, j, m, k, nv, no, no)];
          store(Wq + pq(a0, k, i, j), s);
        }
  for (Index i = 0; i < no; ++i)
    for (Index a0 = 0; a0 < nv; a0 += kLanes) {
      v4 s;
      splat(s, 0.0);
      for (Index k = 0; k < no; ++k)
        for (Index l = 0; l < no; ++l)
          for (Index e = 0; e < nv; ++e) s += vec(T2t + p4(a0, e, l, k)) * Rvooo[at4(e, i, l, k, nv, no, no)];
      store(Wvo + a0 + nvp * i, s);
    }
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          double s = 0;
          for (Index e = 0; e < nv; ++e) s += T1[at2(e, j, nv)] * Rvooo[at4(e, i, k, l, nv, no, no)];
          Woooo[at4(i, j, k, l, no, no, no)] = s;
        }
  for (Index i = 0; i < no; ++i)
    for (Index k = 0; k < no; ++k) {
      double s = 0;
      for (Index l = 0; l < no; ++l) s -= Woooo[at4(i, l, k, l, no, no, no)];
      Woo[at2(k, i, no)] = s;
    }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s;
          pp(s, a0, b, i, j);
          s = 0.5 * s;
          for (Index k = 0; k < no; ++k)
            s += vec(T2p + p4(a0, b, i, k)) * Woo[at2(k, j, no)] + Woo[at2(k, i, no)] * vec(T2p + p4(a0, b, k, j));
          for (Index k = 0; k < no; ++k)
            s -= vec(T1p + a0 + nvp * k) * Wq[pq(b, k, j, i)] + T1[at2(b, k, nv)] * vec(Wq + pq(a0, k, i, j));
          v4 u;
          splat(u, 0.0);
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k)
              u += vec(T2p + p4(a0, b, k, l)) *
                   (Woooo[at4(i, j, k, l, no, no, no)] - Woooo[at4(j, i, k, l, no, no, no)]);
          const v4 v = s + 0.5 * u;
          accumulate(Y2 + at4(a0, b, i, j, nv, nv, no), v, x, std::min(kLanes, nv - a0), true);
        }
  arena_free(block);
}

QV_LANE_CLONES void h2t22(double* R2, const double* X2, const double* Y2, const double* V2, double x, Index no,
                          Index nv) {
  const Index nvp = padded(nv), nkl = padded(no * no);
  double* q[7];
  const Index size[7] = {nkl * nv * nv, nkl * no * no, nvp * nv * no * no, nvp * nv * no * no, nvp * nv * no * no,
                         no * no, nvp * nv};
  double* block = zeroed(q, 7, size);
  // VT(kl,c,d) = V2(c,d,k,l), Wo(kl,i,j) = Woooo(k,l,i,j), X2p(b,f,j,n), Y2p(a,b,i,j),
  // WT(b,e,m,j) = Wvovo(e,m,b,j), IvvT(a,e) = Ivv(e,a).
  double *const VT = q[0], *const Wo = q[1], *const X2p = q[2], *const Y2p = q[3], *const WT = q[4],
                *const Ioo = q[5], *const IvvT = q[6];
  auto p4 = [&](Index a, Index b, Index i, Index j) { return a + nvp * (b + nv * (i + no * j)); };
  for (Index l = 0; l < no; ++l)
    for (Index k = 0; k < no; ++k)
      for (Index d = 0; d < nv; ++d)
        for (Index c = 0; c < nv; ++c) VT[k + no * l + nkl * (c + nv * d)] = V2[at4(c, d, k, l, nv, nv, no)];
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          X2p[p4(a, b, i, j)] = X2[at4(a, b, i, j, nv, nv, no)];
          Y2p[p4(a, b, i, j)] = Y2[at4(a, b, i, j, nv, nv, no)];
        }
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index kl0 = 0; kl0 < no * no; kl0 += kLanes) {
        v4 s;
        splat(s, 0.0);
        for (Index d = 0; d < nv; ++d)
          for (Index c = 0; c < nv; ++c) s += vec(VT + kl0 + nkl * (c + nv * d)) * X2[at4(c, d, i, j, nv, nv, no)];
        store(Wo + kl0 + nkl * (i + no * j), 0.5 * s);
      }
  for (Index j = 0; j < no; ++j)
    for (Index m = 0; m < no; ++m)
      for (Index e = 0; e < nv; ++e)
        for (Index b0 = 0; b0 < nv; b0 += kLanes) {
          v4 s, z;
          splat(s, 0.0);
          splat(z, 0.0);
          for (Index n = 0; n < no; ++n)
            for (Index f = 0; f < nv; ++f) s += V2[at4(e, f, m, n, nv, nv, no)] * vec(X2p + p4(b0, f, j, n));
          store(WT + p4(b0, e, m, j), z + 0.5 * s);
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
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a0 = 0; a0 < nv; a0 += kLanes) {
          v4 s = Exv * vec(Y2p + p4(a0, b, i, j));
          for (Index e = 0; e < nv; ++e)
            s -= vec(IvvT + a0 + nvp * e) * Y2[at4(e, b, i, j, nv, nv, no)] +
                 IvvT[b + nvp * e] * vec(Y2p + p4(a0, e, i, j));
          for (Index m = 0; m < no; ++m)
            s -= Ioo[at2(m, i, no)] * vec(Y2p + p4(a0, b, m, j)) + Ioo[at2(m, j, no)] * vec(Y2p + p4(a0, b, i, m));
          for (Index m = 0; m < no; ++m)
            for (Index e = 0; e < nv; ++e)
              s += vec(Y2p + p4(a0, e, i, m)) * WT[p4(b, e, m, j)] +
                   Y2[at4(e, b, i, m, nv, nv, no)] * vec(WT + p4(a0, e, m, j)) +
                   vec(Y2p + p4(a0, e, m, j)) * WT[p4(b, e, m, i)] +
                   Y2[at4(e, b, m, j, nv, nv, no)] * vec(WT + p4(a0, e, m, i));
          v4 ladder;
          splat(ladder, 0.0);
          for (Index l = 0; l < no; ++l)
            for (Index k = 0; k < no; ++k) ladder += vec(Y2p + p4(a0, b, k, l)) * Wo[k + no * l + nkl * (i + no * j)];
          // The generated loops add the term ex, zero over spin orbitals.
          const double ex = 0.0;
          s += 0.5 * ladder + ex;
          accumulate(R2 + at4(a0, b, i, j, nv, nv, no), s, x, std::min(kLanes, nv - a0), false);
        }
  arena_free(block);
}

}  // namespace

void sci_H2T12_lanes(double* Y2, const double* T1, const double* T2, const double* Fvo, const double* Rvooo,
                     const double* Rvvvo, double x, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  h2t12(Y2, T1, T2, Fvo, Rvooo, Rvvvo, x, No, Nv);
}

void sci_H2T22_lanes(double* R2, const double* X2, const double* Y2, const double* V2, double x, int No, int Nv) {
  if (No <= 0 || Nv <= 0) return;
  h2t22(R2, X2, Y2, V2, x, No, Nv);
}

}  // namespace qv
