// Scalar four-component three-index blocks. A two-set record is, to the
// one-component cores, a record of twice the function pairs (function pair
// j, part s at (2 j + s) h3(L)), so one Vakaiaj or Vqkaiaj call on 2 nab
// "pairs" gives both parts from one Boys evaluation and one Hermite Coulomb
// array; the gradient regroups each fourteen-set record once (regroup4x)
// into seven-set pairs for VakaiaxjD.
//
// Contraction per pair record: the fit shell's contraction into two
// accumulators (part 1, part 2), then out += w1 acc1 + w2 acc2 per shell
// pair with w1 = cA1 cB1 and w2 = 1/4 cA2 cB2; a shell pair with both
// weights zero is skipped.
//
// Tests: tests/integrals/shell_pairs/four_component_three_index_test.cpp.
#include "integrals/shell_pairs/four_component_three_index.hpp"

#include <cstdint>

#include "control/runtime/arena.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr double kSmallWeight = 0.25;  // 1/4 on the product of the two small coefficients

const double* set_row(const double* c, const AtomicBasisBlock* b, int p, int l) {
  return c + int64_t{p} * b->ns + b->fsl[l];
}

// Splits rows (2 j + s) of nk values into the two parts.
void split_parts(double* out1, double* out2, const double* both, int nk, int nab) {
  for (int j = 0; j < nab; ++j) {
    copy(out1 + int64_t{j} * nk, both + (2 * int64_t{j}) * nk, nk);
    copy(out2 + int64_t{j} * nk, both + (2 * int64_t{j} + 1) * nk, nk);
  }
}

// The two weights of shells (c_A, c_B) for the record's primitives.
struct PairWeights {
  const double *a1, *a2, *b1, *b2;
  double large(int a, int b) const { return a1[a] * b1[b]; }
  double small(int a, int b) const { return kSmallWeight * a2[a] * b2[b]; }
};

PairWeights weights(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const PrimitivePair& r, int la,
                    int lb) {
  return {set_row(basA->c1, basA, r.prim_a, la), set_row(basA->c2, basA, r.prim_a, la),
          set_row(basB->c1, basB, r.prim_b, lb), set_row(basB->c2, basB, r.prim_b, lb)};
}

}  // namespace

int V4akaiaj(double* out1, double* out2, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold) {
  double* both = arena_alloc<double>(2 * int64_t{nab} * nk + 1);
  const int screened = Vakaiaj(both, fit, pair, nk, 2 * nab, threshold);
  if (screened == 0) split_parts(out1, out2, both, nk, nab);
  arena_free(both);
  return screened;
}

int V0k4aiaj(double* out1, double* out2, const double* point, const PrimitivePair* pair, int nab,
             Threshold threshold) {
  double* both = arena_alloc<double>(2 * int64_t{nab} + 1);
  const int screened = Vqkaiaj(both, point, pair, 2 * nab, threshold);
  if (screened == 0) split_parts(out1, out2, both, 1, nab);
  arena_free(both);
  return screened;
}

int V4akaiaxjD(const double* dfit1, const double* dfit2, double* grad, const PrimitivePair* fit,
               const PrimitivePair* pair, int nk, int nab, Threshold threshold) {
  double* both = arena_alloc<double>(2 * int64_t{nab} * nk + 1);
  for (int j = 0; j < nab; ++j) {
    copy(both + (2 * int64_t{j}) * nk, dfit1 + int64_t{j} * nk, nk);
    copy(both + (2 * int64_t{j} + 1) * nk, dfit2 + int64_t{j} * nk, nk);
  }
  PrimitivePair* seven = regroup4x(pair, 1, nab);
  const int screened = VakaiaxjD(both, grad, fit, seven, nk, 2 * nab, threshold);
  arena_free(both);
  return screened;
}

void add_V4LLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
               int lk, int la, int lb) {
  const int nK = shell_count(basK, lk), nA = shell_count(basA, la), nB = shell_count(basB, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t g = int64_t{nk} * nab, per = int64_t{nK} * g;
  clear(out, int64_t{nB} * nA * per, 0.0);
  if (nK == 0 || nA == 0 || nB == 0) return;
  double* acc1 = arena_alloc<double>(2 * (per + g));
  double* acc2 = acc1 + per;
  double* T1 = acc2 + per;
  double* T2 = T1 + g;
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc1, 2 * per, 0.0);
    bool any = false;
    for (int f = 0; f < nfits; ++f) {
      if (V4akaiaj(T1, T2, &fits[f], &pair, nk, nab, threshold) != 0) continue;
      const double* cK = set_row(basK->c1, basK, fits[f].prim_a, lk);
      for (int c = 0; c < nK; ++c) {
        if (cK[c] == 0.0) continue;
        add(acc1 + c * g, T1, g, cK[c]);
        add(acc2 + c * g, T2, g, cK[c]);
        any = true;
      }
    }
    if (!any) continue;
    const PairWeights w = weights(basA, basB, pair, la, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double w1 = w.large(a, b), w2 = w.small(a, b);
        if (w1 == 0.0 && w2 == 0.0) continue;
        double* o = out + (int64_t{b} * nA + a) * per;
        add(o, acc1, per, w1);
        add(o, acc2, per, w2);
      }
  }
  arena_free(acc1);
}

void add_V04LL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb) {
  const int nA = shell_count(basA, la), nB = shell_count(basB, lb);
  const int nab = (2 * la + 1) * (2 * lb + 1);
  clear(out, int64_t{nB} * nA * nab, 0.0);
  if (nA == 0 || nB == 0) return;
  double* T1 = arena_alloc<double>(2 * int64_t{nab});
  double* T2 = T1 + nab;
  for (int r = 0; r < npairs; ++r) {
    if (V0k4aiaj(T1, T2, point, &pairs[r], nab, threshold) != 0) continue;
    const PairWeights w = weights(basA, basB, pairs[r], la, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double w1 = w.large(a, b), w2 = w.small(a, b);
        if (w1 == 0.0 && w2 == 0.0) continue;
        double* o = out + (int64_t{b} * nA + a) * nab;
        add(o, T1, nab, w1);
        add(o, T2, nab, w2);
      }
  }
  arena_free(T1);
}

void add_V4LLLxD(const double* dens, double* grad, const PrimitivePair* fits, const PrimitivePair* pairs,
                 const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                 Threshold threshold, int nfits, int npairs, int lk, int la, int lb) {
  const int nK = shell_count(basK, lk), nA = shell_count(basA, la), nB = shell_count(basB, lb);
  if (nfits <= 0 || npairs <= 0 || nK == 0 || nA == 0 || nB == 0) return;
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t g = int64_t{nk} * nab, per = int64_t{nK} * g;
  double* acc1 = arena_alloc<double>(2 * (per + 2 * g));
  double* acc2 = acc1 + per;
  double* T1 = acc2 + per;
  double* T2 = T1 + g;
  double* both = T2 + g;  // 2 g: the two parts interleaved by function pair
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc1, 2 * per, 0.0);
    const PairWeights w = weights(basA, basB, pair, la, lb);
    bool any = false;
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double w1 = w.large(a, b), w2 = w.small(a, b);
        if (w1 == 0.0 && w2 == 0.0) continue;
        const double* d = dens + (int64_t{b} * nA + a) * per;
        add(acc1, d, per, w1);
        add(acc2, d, per, w2);
        any = true;
      }
    if (!any) continue;
    // One regrouping per pair record serves every fit record.
    PrimitivePair* seven = regroup4x(&pair, 1, nab);
    for (int f = 0; f < nfits; ++f) {
      clear(T1, 2 * g, 0.0);
      const double* cK = set_row(basK->c1, basK, fits[f].prim_a, lk);
      for (int c = 0; c < nK; ++c) {
        if (cK[c] == 0.0) continue;
        add(T1, acc1 + c * g, g, cK[c]);
        add(T2, acc2 + c * g, g, cK[c]);
      }
      for (int j = 0; j < nab; ++j) {
        copy(both + (2 * int64_t{j}) * nk, T1 + int64_t{j} * nk, nk);
        copy(both + (2 * int64_t{j} + 1) * nk, T2 + int64_t{j} * nk, nk);
      }
      VakaiaxjD(both, grad, &fits[f], seven, nk, 2 * nab, threshold);
    }
    arena_free(seven);
  }
  arena_free(acc1);
}

}  // namespace qv
