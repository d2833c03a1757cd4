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
// and each cube is made once for both sides.
// Per quartet the density is weighed either onto the short Hermite value
// arrays before the cube (when the weighted side has fewer function pairs)
// or onto the rows after it, whichever takes fewer operations. In VxLLLLD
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
#include "integrals/auxiliary/hermite_packed.hpp"

#include "control/runtime/arena.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"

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

// The loops below run four doubles at a time (vector_lanes.hpp; an AVX2
// clone where the processor has it). Each element sees the same operations
// in the same order as a plain loop, so every clone gives the same bits.

// acc[d ld + t] (+)= sum over s of D[d sd + s ss] X[s xs + t], t < ld (a
// multiple of four), the sum taken in increasing s, from zero when zero is
// set, else onto what acc holds. The sums stay in registers over s, sixteen
// (then four) terms at a time.
__attribute__((target_clones("avx2", "default"))) void weigh_add(double* acc, const double* D, int64_t sd,
                                                                 int64_t ss, const double* X, int64_t xs, int nd,
                                                                 int ns, int ld, bool zero) {
  for (int d = 0; d < nd; ++d) {
    double* a = acc + int64_t{d} * ld;
    int t = 0;
    for (; t + 16 <= ld; t += 16) {
      v4 a0, a1, a2, a3;
      if (zero) {
        splat(a0, 0.0);
        splat(a1, 0.0);
        splat(a2, 0.0);
        splat(a3, 0.0);
      } else {
        load(a0, a + t);
        load(a1, a + t + 4);
        load(a2, a + t + 8);
        load(a3, a + t + 12);
      }
      for (int s = 0; s < ns; ++s) {
        const double w = D[d * sd + s * ss];
        if (w == 0.0) continue;
        const double* x = X + s * xs + t;
        v4 wv, x0, x1, x2, x3;
        splat(wv, w);
        load(x0, x);
        load(x1, x + 4);
        load(x2, x + 8);
        load(x3, x + 12);
        a0 += wv * x0;
        a1 += wv * x1;
        a2 += wv * x2;
        a3 += wv * x3;
      }
      store(a + t, a0);
      store(a + t + 4, a1);
      store(a + t + 8, a2);
      store(a + t + 12, a3);
    }
    for (; t < ld; t += 4) {
      v4 a0;
      if (zero)
        splat(a0, 0.0);
      else
        load(a0, a + t);
      for (int s = 0; s < ns; ++s) {
        const double w = D[d * sd + s * ss];
        if (w == 0.0) continue;
        v4 wv, x0;
        splat(wv, w);
        load(x0, X + s * xs + t);
        a0 += wv * x0;
      }
      store(a + t, a0);
    }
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

void add_rows(const Pass& p, double* acc, const double* cube, const Side& src, const PrimitivePair& s,
              const Side& dst, const double* D, int64_t sd, int64_t ss, double* tmp, double* work) {
  const int64_t stride = 7 * int64_t{src.H};
  if (src.H1 == 1) {
    // Values of degree 0 (two s shells): every row is a multiple of one
    // column of the cube.
    const int32_t* Kx = cube_offsets();
    for (int l = 0, t = 0; l <= dst.L; ++l) {
      const double sign = p.parity == Parity::kDestination && l % 2 == 1 ? -1.0 : 1.0;
      for (; t < h3(l); ++t) tmp[t] = sign * cube[Kx[t]];
    }
    for (int d = 0; d < dst.f; ++d) {
      double w = 0.0;
      for (int j = 0; j < src.f; ++j) w += D[d * sd + j * ss] * s.density[j * stride];
      if (w == 0.0) continue;
      add(acc + int64_t{d} * dst.ld, tmp, dst.H, w);
    }
    return;
  }
  if (p.weigh_first) {
    const int Hp = hermite_ld(src.L - 1);
    // Whole value sets padded to four: the slot of set 0 is h3(L) >= Hp
    // doubles, and terms past h3(L - 1) are never read back.
    weigh_add(tmp, D, sd, ss, s.density, stride, dst.f, src.f, Hp, true);
    side_values(acc, cube, tmp, Hp, dst.f, src.L - 1, dst.L, p.parity, work, true);
  } else {
    side_values(tmp, cube, s.density, stride, src.f, src.L - 1, dst.L, p.parity, work);
    weigh_add(acc, D, sd, ss, tmp, dst.ld, dst.f, src.f, dst.ld, false);
  }
}

// g[c] += sum over pairs of the rows . derivative set c + 1, c < 6; each
// row is read once for the six sets.
__attribute__((target_clones("avx2", "default"))) void derivative_dots(double* g, const double* rows, const Side& s,
                                                                       const PrimitivePair& r) {
  const int64_t stride = 7 * int64_t{s.H};
  const int H = s.H;
  v4 acc[6];
  double tail[6] = {};
  for (int c = 0; c < 6; ++c) splat(acc[c], 0.0);
  for (int j = 0; j < s.f; ++j) {
    const double* x = rows + int64_t{j} * s.ld;
    const double* e = r.density + j * stride + H;
    int t = 0;
    for (; t + 4 <= H; t += 4) {
      v4 x0;
      load(x0, x + t);
      for (int c = 0; c < 6; ++c) {
        v4 e0;
        load(e0, e + c * H + t);
        acc[c] += x0 * e0;
      }
    }
    for (; t < H; ++t)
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
  CoulombScratch w(rows_size(O, I) + temp_size(O, I) + side_size(O, I), n);
  double* Z = w.work;
  double* Y = Z + I.nrec * Zstride;
  double* T = Y + int64_t{O.f} * O.ld;
  double* work = T + temp_size(O, I);
  clear(Z, I.nrec * Zstride, 0.0);
  double* go = grad + (outer_is_bra ? 0 : 6);
  double* gi = grad + (outer_is_bra ? 6 : 0);
  for (int o = 0; o < O.nrec; ++o) {
    const PrimitivePair& po = O.rec[o];
    clear(Y, int64_t{O.f} * O.ld, 0.0);
    bool used = false;
    for (int i = 0; i < I.nrec; ++i) {
      const PrimitivePair& pi = I.rec[i];
      if (!record_cube(w, outer_is_bra ? po : pi, outer_is_bra ? pi : po, n, threshold.value)) continue;
      add_rows(p.to_outer, Y, w.cube, I, pi, O, density, so, si, T, work);
      add_rows(p.to_inner, Z + i * Zstride, w.cube, O, po, I, density, si, so, T, work);
      used = true;
    }
    if (used) derivative_dots(go, Y, O, po);
  }
  for (int i = 0; i < I.nrec; ++i) derivative_dots(gi, Z + i * Zstride, I, I.rec[i]);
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
  const Pass &to_outer = passes_of.to_outer, &to_inner = passes_of.to_inner;
  const int64_t nci = I.nc();
  const int64_t Zsize = int64_t{I.nrec} * I.f * I.ld, Ysize = int64_t{O.f} * O.ld;
  const int64_t tmp = temp_size(O, I);
  const int n = B.L + K.L - 1;
  CoulombScratch w(rows_size(O, I) + nci * q + q + tmp + side_size(O, I), n);
  double* Z = w.work;       // inner rows, per inner record
  double* Y = Z + Zsize;    // outer rows of the current outer record
  double* Do = Y + Ysize;   // class density on the outer record, per ci
  double* Dq = Do + nci * q;
  double* T = Dq + q;
  double* work = T + tmp;
  clear(Z, Zsize, 0.0);
  double* go = grad->v + (outer_is_bra ? 0 : 6);
  double* gi = grad->v + (outer_is_bra ? 6 : 0);
  for (int o = 0; o < O.nrec; ++o) {
    const PrimitivePair& po = O.rec[o];
    const double* c1 = coef_row(O.first, po.prim_a, O.lf);
    const double* c2 = coef_row(O.second, po.prim_b, O.ls);
    clear(Do, nci * q, 0.0);
    bool any = false;
    for (int y = 0; y < O.ns; ++y)
      for (int x = 0; x < O.nf; ++x) {
        const double f = c1[x] * c2[y];
        if (f == 0.0) continue;
        const int64_t co = int64_t{y} * O.nf + x;
        for (int64_t ci = 0; ci < nci; ++ci) {
          double* dst = Do + ci * q;
          add(dst, density + (co * bo + ci * bi) * q, q, f);
        }
        any = true;
      }
    if (!any) continue;
    clear(Y, Ysize, 0.0);
    bool used = false;
    for (int i = 0; i < I.nrec; ++i) {
      const PrimitivePair& pi = I.rec[i];
      const double* d1 = coef_row(I.first, pi.prim_a, I.lf);
      const double* d2 = coef_row(I.second, pi.prim_b, I.ls);
      clear(Dq, q, 0.0);
      bool nonzero = false;
      for (int y = 0; y < I.ns; ++y)
        for (int x = 0; x < I.nf; ++x) {
          const double g = d1[x] * d2[y];
          if (g == 0.0) continue;
          add(Dq, Do + (int64_t{y} * I.nf + x) * q, q, g);
          nonzero = true;
        }
      if (!nonzero) continue;
      nonzero = false;
      for (int64_t t = 0; t < q && !nonzero; ++t) nonzero = Dq[t] != 0.0;
      if (!nonzero) continue;
      if (!quartet_cube(w, outer_is_bra ? po : pi, outer_is_bra ? pi : po, n, att, threshold)) continue;
      add_rows(to_outer, Y, w.cube, I, pi, O, Dq, so, si, T, work);
      add_rows(to_inner, Z + int64_t{i} * I.f * I.ld, w.cube, O, po, I, Dq, si, so, T, work);
      used = true;
    }
    if (used) derivative_dots(go, Y, O, po);
  }
  for (int i = 0; i < I.nrec; ++i) derivative_dots(gi, Z + int64_t{i} * I.f * I.ld, I, I.rec[i]);
}

}  // namespace qv
