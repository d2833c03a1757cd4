// First derivatives of a density-weighted repulsion sum: VxLLLLD over a
// class (coefficients applied here) and VaijaxklD over two shell-pair lists
// with the contraction inside (pair_list_coulomb.hpp).
//
// Every primitive quartet (o, i) of an outer and an inner record contributes
//   outer centres: sum_jo E'_o,jo . Y_o(jo),  Y_o(jo) = sum_ji D_oi(jo, ji) W_oi F_i,ji
//   inner centres: sum_ji F'_i,ji . Z_i(ji),  Z_i(ji) = sum_jo D_oi(jo, ji) W_oi E_o,jo
// with E, F the value sets of the records, E', F' their six derivative sets,
// W_oi the contraction through the quartet's cube and D_oi the density on
// the quartet (VxLLLLD: the class density projected on the four primitives'
// coefficients; VaijaxklD: the block itself). The rows Y and Z are
// linear in the quartet terms, so they are summed before the derivative
// sets are touched: Y over the inner records of one outer record, Z over all
// outer records (one row set per inner record, kept for the whole call);
// the twelve derivative dots then run once per record, not once per quartet,
// and each cube is made once for both sides (and, with equal degrees on the
// two sides, gathered once for both). The inner rows are cleared when first
// added to, so records whose quartets are all screened cost nothing there.
// Per quartet the density is weighed either onto the short Hermite value
// arrays before the cube (when the weighted side has fewer function pairs)
// or onto the rows after it, whichever takes fewer operations (VaijaxklD,
// whose density is the same for every quartet, weighs each record's value
// arrays once instead of per quartet). In VxLLLLD
// the outer record's coefficients are applied to the class density once per
// outer record, the inner ones per quartet, and the outer side is the one
// that makes this projection cheaper; a quartet whose projected density is
// exactly zero is skipped: it adds nothing.
//
// Tests: tests/integrals/shell_pairs/quartet_blocks_test.cpp,
// tests/integrals/shell_pairs/pair_list_coulomb_test.cpp.
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "integrals/auxiliary/boys.hpp"

#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// One list of the class seen as the outer or the inner side.
struct Side {
  const PrimitivePair* rec;
  int nrec;
  int L;                               // degree of the derivative sets (values: L - 1)
  int f;                               // function pairs
  int H, H1, ld;                       // h3(L), h3(L - 1), hermite_ld(L)
  const AtomicBasisBlock *first, *second;
  int lf, ls, nf, ns;                  // l and shell counts of the two atoms
  int64_t nc() const { return int64_t{nf} * ns; }
};

Side side(const PrimitivePair* rec, int nrec, int f, const AtomicBasisBlock* b1, int l1, const AtomicBasisBlock* b2,
          int l2) {
  const int L = rec[0].L;
  return {rec, nrec, L, f, h3(L), h3(L - 1), hermite_ld(L), b1, b2, l1, l2, shell_count(b1, l1), shell_count(b2, l2)};
}

// A shell-pair list (no coefficients to apply).
Side side(const PrimitivePair* rec, int nrec, int f) {
  const int L = rec[0].L;
  return {rec, nrec, L, f, h3(L), h3(L - 1), hermite_ld(L), nullptr, nullptr, 0, 0, 0, 0};
}

// Operations of the two ways of weighing one side's rows: weigh the source
// value arrays first (nd rows through the cube), or push the ns source rows
// through the cube and weigh the rows.
double weigh_first_cost(int nd, int ns, int Hs, int ld) { return double(nd) * ns * Hs + double(nd) * Hs * ld; }
double rows_first_cost(int nd, int ns, int Hs, int ld) { return double(ns) * Hs * ld + double(nd) * ns * ld; }

// The loops below run four doubles at a time (vector_lanes.hpp; AVX-512 and
// AVX2 clones where the processor has them). Each element sees the same
// operations in the same order as a plain loop, so every clone gives the
// same bits.

// Rows d0 <= d < d0 + R of acc, terms t0 <= t < t0 + 4 V, of weigh_add.
// R V independent sums are in flight: short rows are not held up by the
// latency of one chain of additions.
template <int R, int V>
[[gnu::always_inline]] inline void weigh_block(double* acc, const double* D, int64_t sd, int64_t ss, const double* X,
                                               int64_t xs, int d0, int t0, int ns, int ld, bool zero) {
  v4 a[R][V] = {};
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) {
      if (zero)
        splat(a[r][v], 0.0);
      else
        load(a[r][v], acc + int64_t{d0 + r} * ld + t0 + 4 * v);
    }
  for (int s = 0; s < ns; ++s) {
    const double* x = X + s * xs + t0;
    v4 xv[V];
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) load(xv[v], x + 4 * v);
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
      const double w = D[(d0 + r) * sd + s * ss];
      if (w == 0.0) continue;
      v4 wv;
      splat(wv, w);
#pragma GCC unroll 5
      for (int v = 0; v < V; ++v) a[r][v] += wv * xv[v];
    }
  }
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r)
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) store(acc + int64_t{d0 + r} * ld + t0 + 4 * v, a[r][v]);
}

// Rows d0 <= d < nd of weigh_add, V vectors of terms from t0: R rows at a
// time, then what is left (fewer than R rows) in one block.
template <int R, int V>
[[gnu::always_inline]] inline void weigh_row_blocks(double* acc, const double* D, int64_t sd, int64_t ss,
                                                    const double* X, int64_t xs, int d0, int nd, int t0, int ns, int ld,
                                                    bool zero) {
  int d = d0;
  for (; d + R <= nd; d += R) weigh_block<R, V>(acc, D, sd, ss, X, xs, d, t0, ns, ld, zero);
  if constexpr (R > 1)
    if (d < nd) weigh_row_blocks<R - 1, V>(acc, D, sd, ss, X, xs, d, nd, t0, ns, ld, zero);
}

// acc[d ld + t] (+)= sum over s of D[d sd + s ss] X[s xs + t], t < ld (a
// multiple of four), the sum taken in increasing s, from zero when zero is
// set, else onto what acc holds; zero weights are skipped. The sums stay in
// registers over s, in the row slices of by_row_slices (each weight loaded,
// tested and broadcast once per slice).
QV_LANE_CLONES void weigh_add(double* acc, const double* D, int64_t sd, int64_t ss, const double* X, int64_t xs, int nd,
                              int ns, int ld, bool zero) {
  by_row_slices(ld, [&]<int R, int V>(int t) __attribute__((always_inline)) {
    weigh_row_blocks<R, V>(acc, D, sd, ss, X, xs, 0, nd, t, ns, ld, zero);
  });
}

// Terms t0 <= t < t0 + 4 V + S of project, all in one pass over k: the V
// vector sums and the S single ones are independent chains in flight
// together.
template <int V, int S>
[[gnu::always_inline]] inline void project_tail(double* acc, const double* w, int n, const double* X, int64_t xs,
                                                int64_t t0) {
  v4 a[V > 0 ? V : 1];
  double b[S > 0 ? S : 1];
#pragma GCC unroll 3
  for (int v = 0; v < V; ++v) splat(a[v], 0.0);
#pragma GCC unroll 3
  for (int e = 0; e < S; ++e) b[e] = 0.0;
  for (int k = 0; k < n; ++k) {
    if (w[k] == 0.0) continue;
    const double* x = X + k * xs + t0;
    v4 wv;
    splat(wv, w[k]);
#pragma GCC unroll 3
    for (int v = 0; v < V; ++v) {
      v4 xv;
      load(xv, x + 4 * v);
      a[v] += wv * xv;
    }
#pragma GCC unroll 3
    for (int e = 0; e < S; ++e) b[e] += w[k] * x[4 * V + e];
  }
#pragma GCC unroll 3
  for (int v = 0; v < V; ++v) store(acc + t0 + 4 * v, a[v]);
#pragma GCC unroll 3
  for (int e = 0; e < S; ++e) acc[t0 + 4 * V + e] = b[e];
}

template <int V>
[[gnu::always_inline]] inline void project_tail_v(double* acc, const double* w, int n, const double* X, int64_t xs,
                                                  int64_t t0, int s) {
  switch (s) {
    case 0:
      if constexpr (V > 0) project_tail<V, 0>(acc, w, n, X, xs, t0);
      return;
    case 1:
      project_tail<V, 1>(acc, w, n, X, xs, t0);
      return;
    case 2:
      project_tail<V, 2>(acc, w, n, X, xs, t0);
      return;
    default:
      project_tail<V, 3>(acc, w, n, X, xs, t0);
      return;
  }
}

// acc[t] = sum over k < n of w[k] X[k xs + t], t < len, the sum from zero in
// increasing k, zero weights skipped (the coefficient projections). Sixteen
// terms at a time, then what is left (up to three vectors and three single
// terms) in one pass.
QV_LANE_CLONES void project(double* acc, const double* w, int n, const double* X, int64_t xs, int64_t len) {
  int64_t t = 0;
  for (; t + 16 <= len; t += 16) {
    v4 a0, a1, a2, a3;
    splat(a0, 0.0);
    splat(a1, 0.0);
    splat(a2, 0.0);
    splat(a3, 0.0);
    for (int k = 0; k < n; ++k) {
      if (w[k] == 0.0) continue;
      const double* x = X + k * xs + t;
      v4 wv, x0, x1, x2, x3;
      splat(wv, w[k]);
      load(x0, x);
      load(x1, x + 4);
      load(x2, x + 8);
      load(x3, x + 12);
      a0 += wv * x0;
      a1 += wv * x1;
      a2 += wv * x2;
      a3 += wv * x3;
    }
    store(acc + t, a0);
    store(acc + t + 4, a1);
    store(acc + t + 8, a2);
    store(acc + t + 12, a3);
  }
  const int64_t rest = len - t;
  const int s = static_cast<int>(rest % 4);
  switch (rest / 4) {
    case 0:
      project_tail_v<0>(acc, w, n, X, xs, t, s);
      return;
    case 1:
      project_tail_v<1>(acc, w, n, X, xs, t, s);
      return;
    case 2:
      project_tail_v<2>(acc, w, n, X, xs, t, s);
      return;
    default:
      project_tail_v<3>(acc, w, n, X, xs, t, s);
      return;
  }
}

// One side's rows for the derivatives of the destination side: the source's
// value sets weighed with the density (weight of destination pair d and
// source pair s at D[d sd + s ss]) and pushed through the cube, added to acc
// (nd rows of the destination's padded length).
struct Pass {
  bool weigh_first;
  Parity parity;
};

// acc[d ld + t] += w_d col[t], t < ld (a multiple of four; col zero past
// the terms that count), w_d = sum over j < nj of D[d sd + j ss] v[j vs];
// rows of zero weight are left alone.
QV_LANE_CLONES void ss_rows(double* acc, const double* col, const double* D, int64_t sd, int64_t ss, const double* v,
                            int64_t vs, int nd, int nj, int ld) {
  for (int d = 0; d < nd; ++d) {
    double w = 0.0;
    for (int j = 0; j < nj; ++j) w += D[d * sd + j * ss] * v[j * vs];
    if (w == 0.0) continue;
    v4 wv;
    splat(wv, w);
    double* a = acc + int64_t{d} * ld;
    for (int t = 0; t < ld; t += 4) {
      v4 x, c;
      load(x, a + t);
      load(c, col + t);
      x += wv * c;
      store(a + t, x);
    }
  }
}

// The weighed value sets of a weigh-first pass: dst.f rows of
// hermite_ld(src.L - 1) doubles (whole sets padded to four: the slot of set 0
// is h3(L) >= that many doubles, and terms past h3(L - 1) are never read back).
void weigh_values(double* out, const Side& src, const PrimitivePair& s, const Side& dst, const double* D, int64_t sd,
                  int64_t ss) {
  weigh_add(out, D, sd, ss, s.density, 7 * int64_t{src.H}, dst.f, src.f, hermite_ld(src.L - 1), true);
}

// weighed: the source record's weighed value sets when the caller made them
// (weigh-first passes of a source with values of degree >= 1), else null.
// G: the pass's corner of the cube when the caller gathered it (then work
// is not used), else null.
void add_rows(const Pass& p, double* acc, const double* cube, const Side& src, const PrimitivePair& s,
              const Side& dst, const double* D, int64_t sd, int64_t ss, double* tmp, double* work,
              const double* weighed = nullptr, const double* G = nullptr) {
  const int64_t stride = 7 * int64_t{src.H};
  if (src.H1 == 1) {
    // Values of degree 0 (two s shells): every row is a multiple of one
    // column of the cube.
    cube_column(tmp, cube, dst.L, p.parity);
    ss_rows(acc, tmp, D, sd, ss, s.density, stride, dst.f, src.f, dst.ld);
    return;
  }
  if (p.weigh_first) {
    if (weighed == nullptr) {
      weigh_values(tmp, src, s, dst, D, sd, ss);
      weighed = tmp;
    }
    if (G != nullptr)
      apply_side(acc, G, weighed, hermite_ld(src.L - 1), dst.f, src.L - 1, dst.L, true);
    else
      side_values(acc, cube, weighed, hermite_ld(src.L - 1), dst.f, src.L - 1, dst.L, p.parity, work, true);
  } else {
    if (G != nullptr)
      apply_side(tmp, G, s.density, stride, src.f, src.L - 1, dst.L);
    else
      side_values(tmp, cube, s.density, stride, src.f, src.L - 1, dst.L, p.parity, work);
    weigh_add(acc, D, sd, ss, tmp, dst.ld, dst.f, src.f, dst.ld, false);
  }
}

// g[c] += sum over pairs of the rows . derivative set c + 1, c < 6; each
// row is read once for the six sets.
QV_LANE_CLONES void derivative_dots(double* g, const double* rows, const Side& s, const PrimitivePair& r) {
  const int64_t stride = 7 * int64_t{s.H};
  const int H = s.H;
  // The six sums stay in registers (the set loops unrolled).
  v4 acc[6] = {};
  double tail[6] = {};
  for (int j = 0; j < s.f; ++j) {
    const double* x = rows + int64_t{j} * s.ld;
    const double* e = r.density + j * stride + H;
    int t = 0;
    for (; t + 4 <= H; t += 4) {
      v4 x0;
      load(x0, x + t);
#pragma GCC unroll 6
      for (int c = 0; c < 6; ++c) {
        v4 e0;
        load(e0, e + c * H + t);
        acc[c] += x0 * e0;
      }
    }
    for (; t < H; ++t)
#pragma GCC unroll 6
      for (int c = 0; c < 6; ++c) tail[c] += x[t] * e[c * H + t];
  }
  for (int c = 0; c < 6; ++c) g[c] += lanes(acc[c]) + tail[c];
}

// The two passes of one side chosen as outer (the ket side carries the
// parity sign).
struct Passes {
  Pass to_outer, to_inner;
};

Passes passes(const Side& O, const Side& I, bool outer_is_bra) {
  return {{weigh_first_cost(O.f, I.f, I.H1, O.ld) < rows_first_cost(O.f, I.f, I.H1, O.ld),
           outer_is_bra ? Parity::kSource : Parity::kDestination},
          {weigh_first_cost(I.f, O.f, O.H1, I.ld) < rows_first_cost(I.f, O.f, O.H1, I.ld),
           outer_is_bra ? Parity::kDestination : Parity::kSource}};
}

// Rows of the source side of a pass (pushed through the cube).
int pass_rows(const Pass& p, const Side& src, const Side& dst) { return p.weigh_first ? dst.f : src.f; }

// Both passes of one quartet: Y (outer rows) and Zi (the inner record's
// rows) added to. With equal degrees on the two sides the passes gather the
// same corner of the cube up to parity signs, so it is gathered once into
// work and its signs are flipped between the passes (exact: the same bits).
void quartet_rows(const Passes& p, double* Y, double* Zi, const double* cube, const Side& O, const PrimitivePair& po,
                  const Side& I, const PrimitivePair& pi, const double* D, int64_t so, int64_t si, double* tmp,
                  double* work, const double* weighed_inner = nullptr, const double* weighed_outer = nullptr) {
  assert(p.to_outer.parity != Parity::kNone && p.to_inner.parity != Parity::kNone &&
         p.to_outer.parity != p.to_inner.parity);
  if (O.L == I.L && I.H1 > 1 && pass_rows(p.to_inner, O, I) >= 2 &&
      gather_side(work, cube, pass_rows(p.to_outer, I, O), I.L - 1, O.L, p.to_outer.parity)) {
    add_rows(p.to_outer, Y, cube, I, pi, O, D, so, si, tmp, nullptr, weighed_inner, work);
    flip_parity(work, O.L - 1, I.L);
    add_rows(p.to_inner, Zi, cube, O, po, I, D, si, so, tmp, nullptr, weighed_outer, work);
    return;
  }
  add_rows(p.to_outer, Y, cube, I, pi, O, D, so, si, tmp, work, weighed_inner);
  add_rows(p.to_inner, Zi, cube, O, po, I, D, si, so, tmp, work, weighed_outer);
}

// Scratch of the rows and temporaries of one call.
int64_t rows_size(const Side& O, const Side& I) { return int64_t{I.nrec} * I.f * I.ld + int64_t{O.f} * O.ld; }
int64_t temp_size(const Side& O, const Side& I) {
  return std::max({int64_t{O.f} * O.ld, int64_t{I.f} * I.ld, int64_t{O.f} * hermite_ld(I.L - 1),
                   int64_t{I.f} * hermite_ld(O.L - 1), int64_t{I.f} * O.ld, int64_t{O.f} * I.ld});
}
int64_t side_size(const Side& O, const Side& I) { return std::max(side_work(I.L - 1, O.L), side_work(O.L - 1, I.L)); }

}  // namespace

void VaijaxklD(double* grad, const double* density, const PrimitivePair* bra, const PrimitivePair* ket,
               int nbrarec, int nketrec, int nbra, Threshold threshold, int nket) {
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int64_t q = int64_t{nbra} * nket;
  bool nonzero = false;
  for (int64_t t = 0; t < q && !nonzero; ++t) nonzero = density[t] != 0.0;
  if (!nonzero) return;
  const Side B = side(bra, nbrarec, nbra), K = side(ket, nketrec, nket);
  assert(B.L >= 1 && K.L >= 1 && B.L + K.L - 1 <= kBoysMaxOrder);
  // The inner rows are kept for every inner record: the list with fewer
  // records is inner.
  const bool outer_is_bra = nbrarec >= nketrec;
  const Side& O = outer_is_bra ? B : K;
  const Side& I = outer_is_bra ? K : B;
  // Density of bra function jb and ket function jk at jb + nbra jk.
  const int64_t so = outer_is_bra ? 1 : nbra, si = outer_is_bra ? nbra : 1;
  const Passes p = passes(O, I, outer_is_bra);
  const int n = B.L + K.L - 1;
  const int64_t Zstride = int64_t{I.f} * I.ld;
  // The density is the same for every quartet, so a weigh-first pass weighs
  // each record's value sets once: the inner ones for all inner records up
  // front, the outer ones when the outer record is first used.
  const bool inner_weighed = p.to_outer.weigh_first && I.H1 > 1;
  const bool outer_weighed = p.to_inner.weigh_first && O.H1 > 1;
  const int64_t Ustride = int64_t{O.f} * hermite_ld(I.L - 1);
  const int64_t Usize = inner_weighed ? I.nrec * Ustride : 0;
  const int64_t Vsize = outer_weighed ? int64_t{I.f} * hermite_ld(O.L - 1) : 0;
  CoulombScratch w(rows_size(O, I) + temp_size(O, I) + side_size(O, I) + Usize + Vsize + I.nrec, n);
  double* Z = w.work;
  double* Y = Z + I.nrec * Zstride;
  double* T = Y + int64_t{O.f} * O.ld;
  double* work = T + temp_size(O, I);
  double* U = work + side_size(O, I);
  double* V = U + Usize;
  double* touched = V + Vsize;  // 1 when an inner record's rows were added to
  clear(touched, I.nrec, 0.0);
  if (inner_weighed)
    for (int i = 0; i < I.nrec; ++i) weigh_values(U + i * Ustride, I, I.rec[i], O, density, so, si);
  double* go = grad + (outer_is_bra ? 0 : 6);
  double* gi = grad + (outer_is_bra ? 6 : 0);
  for (int o = 0; o < O.nrec; ++o) {
    const PrimitivePair& po = O.rec[o];
    clear(Y, int64_t{O.f} * O.ld, 0.0);
    bool used = false;
    for (int i = 0; i < I.nrec; ++i) {
      const PrimitivePair& pi = I.rec[i];
      if (!record_cube(w, outer_is_bra ? po : pi, outer_is_bra ? pi : po, n, threshold.value)) continue;
      if (outer_weighed && !used) weigh_values(V, O, po, I, density, si, so);
      if (touched[i] == 0.0) clear(Z + i * Zstride, Zstride, 0.0);
      quartet_rows(p, Y, Z + i * Zstride, w.cube, O, po, I, pi, density, so, si, T, work,
                   inner_weighed ? U + i * Ustride : nullptr, outer_weighed ? V : nullptr);
      used = true;
      touched[i] = 1.0;
    }
    if (used) derivative_dots(go, Y, O, po);
  }
  for (int i = 0; i < I.nrec; ++i)
    if (touched[i] != 0.0) derivative_dots(gi, Z + i * Zstride, I, I.rec[i]);
}

void VxLLLLD(const double* density, QuartetGradient* grad, const CoulombAttenuation* att, const PrimitivePair* bra,
             const PrimitivePair* ket, const AtomicBasisBlock* basA, Threshold threshold,
             const AtomicBasisBlock* basB, const AtomicBasisBlock* basC, const AtomicBasisBlock* basD, int nbrarec,
             int nketrec, int la, int lb, int lc, int ld) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  assert(lc >= 0 && lc <= kPairMaxL && ld >= 0 && ld <= kPairMaxL);
  if (nbrarec <= 0 || nketrec <= 0) return;
  const int nbra = (2 * la + 1) * (2 * lb + 1), nket = (2 * lc + 1) * (2 * ld + 1);
  const Side B = side(bra, nbrarec, nbra, basA, la, basB, lb);
  const Side K = side(ket, nketrec, nket, basC, lc, basD, ld);
  const int64_t nab = B.nc(), ncd = K.nc(), q = int64_t{nbra} * nket;
  if (nab == 0 || ncd == 0) return;
  assert(B.L >= 1 && K.L >= 1 && B.L + K.L - 1 <= kBoysMaxOrder);
  // Projection: the outer coefficients on the whole class once per outer
  // record, the inner ones per quartet.
  const double quartets = double(nbrarec) * nketrec;
  const double bra_outer = double(nbrarec) * nab * ncd * q + quartets * ncd * q;
  const double ket_outer = double(nketrec) * nab * ncd * q + quartets * nab * q;
  const bool outer_is_bra = bra_outer <= ket_outer;
  const Side& O = outer_is_bra ? B : K;
  const Side& I = outer_is_bra ? K : B;
  // Density of pair (jo, ji) at jo so + ji si; class block of outer
  // contracted pair co and inner ci at (co bo + ci bi) q.
  const int64_t so = outer_is_bra ? 1 : nbra, si = outer_is_bra ? nbra : 1;
  const int64_t bo = outer_is_bra ? 1 : nab, bi = outer_is_bra ? nab : 1;
  const Passes passes_of = passes(O, I, outer_is_bra);
  const int64_t nci = I.nc();
  const int64_t Zsize = int64_t{I.nrec} * I.f * I.ld, Ysize = int64_t{O.f} * O.ld;
  const int64_t tmp = temp_size(O, I);
  const int n = B.L + K.L - 1;
  const int64_t nco = O.nc();
  CoulombScratch w(rows_size(O, I) + nci * q + q + tmp + side_size(O, I) + nco + int64_t{I.nrec} * (nci + 5), n);
  double* Z = w.work;       // inner rows, per inner record (cleared when first added to)
  double* Y = Z + Zsize;    // outer rows of the current outer record
  double* Do = Y + Ysize;   // class density on the outer record, per ci
  double* Dq = Do + nci * q;
  double* T = Dq + q;
  double* work = T + tmp;
  double* co_weight = work + side_size(O, I);  // coefficient products of the outer record, per co
  double* ci_weight = co_weight + nco;         // and of every inner one, per ci
  double* ci_any = ci_weight + I.nrec * nci;   // 1 when an inner record has a non-zero product
  double* touched = ci_any + I.nrec;            // 1 when an inner record's rows were added to
  double* kept_alpha = touched + I.nrec;        // the screen of the outer record's quartets, per inner record:
  double* kept_s = kept_alpha + I.nrec;         // reduced exponent, scale, and 1 when kept
  double* kept = kept_s + I.nrec;
  double* go = grad->v + (outer_is_bra ? 0 : 6);
  double* gi = grad->v + (outer_is_bra ? 6 : 0);
  // The coefficient products c1[x] c2[y] of a record's contracted pairs
  // (x + nf y); false when all are zero.
  auto weights = [](double* wt, const Side& S, const PrimitivePair& r) {
    const double* c1 = coef_row(S.first, r.prim_a, S.lf);
    const double* c2 = coef_row(S.second, r.prim_b, S.ls);
    bool any = false;
    for (int y = 0; y < S.ns; ++y)
      for (int x = 0; x < S.nf; ++x) {
        const double f = c1[x] * c2[y];
        wt[int64_t{y} * S.nf + x] = f;
        any = any || f != 0.0;
      }
    return any;
  };
  for (int i = 0; i < I.nrec; ++i) {
    ci_any[i] = weights(ci_weight + i * nci, I, I.rec[i]) ? 1.0 : 0.0;
    touched[i] = 0.0;
  }
  for (int o = 0; o < O.nrec; ++o) {
    const PrimitivePair& po = O.rec[o];
    if (!weights(co_weight, O, po)) continue;
    // The screen of all the record's quartets first: its divisions and
    // square roots do not wait on each other there, where one per quartet
    // between the row passes waited on its own latency.
    for (int i = 0; i < I.nrec; ++i) {
      const PrimitivePair& pi = I.rec[i];
      QuartetScale scale{0.0, 0.0};
      kept[i] = ci_any[i] != 0.0 && quartet_kept(outer_is_bra ? po : pi, outer_is_bra ? pi : po, threshold, &scale)
                    ? 1.0
                    : 0.0;
      kept_alpha[i] = scale.alpha;
      kept_s[i] = scale.s;
    }
    // The outer projection and Y are made when the first quartet of the
    // record passes the screen.
    bool projected = false, used = false;
    for (int i = 0; i < I.nrec; ++i) {
      if (kept[i] == 0.0) continue;
      const PrimitivePair& pi = I.rec[i];
      const PrimitivePair& bra_rec = outer_is_bra ? po : pi;
      const PrimitivePair& ket_rec = outer_is_bra ? pi : po;
      const QuartetScale scale{kept_alpha[i], kept_s[i]};
      if (!projected) {
        for (int64_t ci = 0; ci < nci; ++ci)
          project(Do + ci * q, co_weight, static_cast<int>(nco), density + ci * bi * q, bo * q, q);
        clear(Y, Ysize, 0.0);
        projected = true;
      }
      project(Dq, ci_weight + i * nci, static_cast<int>(nci), Do, q, q);
      bool nonzero = false;
      for (int64_t t = 0; t < q && !nonzero; ++t) nonzero = Dq[t] != 0.0;
      if (!nonzero) continue;
      kept_cube(w, bra_rec, ket_rec, n, att, scale);
      double* Zi = Z + int64_t{i} * I.f * I.ld;
      if (touched[i] == 0.0) clear(Zi, int64_t{I.f} * I.ld, 0.0);
      quartet_rows(passes_of, Y, Zi, w.cube, O, po, I, pi, Dq, so, si, T, work);
      used = true;
      touched[i] = 1.0;
    }
    if (used) derivative_dots(go, Y, O, po);
  }
  for (int i = 0; i < I.nrec; ++i)
    if (touched[i] != 0.0) derivative_dots(gi, Z + int64_t{i} * I.f * I.ld, I, I.rec[i]);
}

}  // namespace qv
