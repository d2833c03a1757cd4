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
// The two-spinor form: five-set records (prod44LL) give the five real
// blocks from one Vakaiaj call on 5 nab pairs (V5akaiaj), turned into the
// two spinor blocks of one primitive combination by Vnij_spinor before any
// contraction (V44akaiaj); add44kij weights each spinor by the set of its j.
//
// Tests: tests/integrals/shell_pairs/four_component_three_index_test.cpp.
#include "integrals/shell_pairs/four_component_three_index.hpp"

#include <cstdint>

#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/point_potentials.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Applied once to the product of two small coefficients here; add_V44LLL reaches the same 1/4 by
// putting 1/2 on each coefficient.
constexpr double kSmallWeight = 0.25;  // 1/4 on the product of the two small coefficients

// Coefficients of primitive p in the shells of degree l: rows are ns long and fsl[l] is where
// degree l starts, so entry c of the returned pointer belongs to contracted shell c. It points
// into the basis block and holds no copy.
const double* set_row(const double* c, const AtomicBasisBlock* b, int p, int l) {
  return c + int64_t{p} * b->ns + b->fsl[l];
}

// Splits rows (2 j + s) of nk values into the two parts.
void split_parts(double* out1, double* out2, const double* both, int nk, int nab) {
  // With nk = 3 and j = 1, part 1 comes from offset 6 and part 2 from offset 9 of the interleaved
  // array, and both land at offset 3 of their outputs. The offsets are formed in 64 bits so that
  // large lists do not overflow int.
  for (int j = 0; j < nab; ++j) {
    copy(out1 + int64_t{j} * nk, both + (2 * int64_t{j}) * nk, nk);
    copy(out2 + int64_t{j} * nk, both + (2 * int64_t{j} + 1) * nk, nk);
  }
}

// The two weights of shells (c_A, c_B) for the record's primitives.
struct PairWeights {
  // Views into the coefficient rows of one primitive pair, indexed by contracted shell; they stay
  // valid only as long as the basis blocks do.
  const double *a1, *a2, *b1, *b2;
  double large(int a, int b) const { return a1[a] * b1[b]; }
  // For a2 = 0.2 and b2 = 0.4 the weight is 0.25 x 0.08 = 0.02.
  double small(int a, int b) const { return kSmallWeight * a2[a] * b2[b]; }
};

// Uses the primitive indices stored in the record, so basA must be the block that prim_a refers to
// and basB the one for prim_b; swapping them would read the wrong rows.
PairWeights weights(const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, const PrimitivePair& r, int la,
                    int lb) {
  return {set_row(basA->c1, basA, r.prim_a, la), set_row(basA->c2, basA, r.prim_a, la),
          set_row(basB->c1, basB, r.prim_b, lb), set_row(basB->c2, basB, r.prim_b, lb)};
}

}  // namespace

// nab counts real function pairs; the core is told 2 nab because each pair has two parts. The
// outputs must not be read after a nonzero result, since the split is then skipped and they keep
// their old contents.
int V4akaiaj(double* out1, double* out2, const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold) {
  // The extra element keeps the request positive when nab or nk is 0.
  double* both = arena_alloc<double>(2 * int64_t{nab} * nk + 1);
  const int screened = Vakaiaj(both, fit, pair, nk, 2 * nab, threshold);
  if (screened == 0) split_parts(out1, out2, both, nk, nab);
  arena_free(both);
  return screened;
}

int V0k4aiaj(double* out1, double* out2, const double* point, const PrimitivePair* pair, int nab, Threshold threshold) {
  double* both = arena_alloc<double>(2 * int64_t{nab} + 1);
  const int screened = Vqkaiaj(both, point, pair, 2 * nab, threshold);
  // A point charge has a single component, so each row is one value and nk is 1.
  if (screened == 0) split_parts(out1, out2, both, 1, nab);
  arena_free(both);
  return screened;
}

// The reverse of the value path: both densities are interleaved into the row order that
// split_parts undoes, so a single core call on 2 nab pairs sums the derivatives of both parts into
// grad.
int V4akaiaxjD(const double* dfit1, const double* dfit2, double* grad, const PrimitivePair* fit,
               const PrimitivePair* pair, int nk, int nab, Threshold threshold) {
  double* both = arena_alloc<double>(2 * int64_t{nab} * nk + 1);
  for (int j = 0; j < nab; ++j) {
    copy(both + (2 * int64_t{j}) * nk, dfit1 + int64_t{j} * nk, nk);
    copy(both + (2 * int64_t{j} + 1) * nk, dfit2 + int64_t{j} * nk, nk);
  }
  // Each fourteen-set function pair becomes two neighbouring seven-set ones, a part followed by
  // its own six derivatives. Density row 2 j + s therefore has to hold part s of pair j, as filled
  // above.
  PrimitivePair* seven = regroup4x(pair, 1, nab);
  const int screened = VakaiaxjD(both, grad, fit, seven, nk, 2 * nab, threshold);
  arena_free(both);
  return screened;
}

// The fit contraction is done first, into accumulators that do not depend on the shells of A and
// B. Each primitive quartet is thus evaluated once per pair record and fit record, however many
// contracted shells share it.
void add_V4LLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
               const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
               int lk, int la, int lb) {
  const int nK = shell_count(basK, lk), nA = shell_count(basA, la), nB = shell_count(basB, lb);
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t g = int64_t{nk} * nab, per = int64_t{nK} * g;
  // Cleared before the early return and before any screening, so a block whose records are all
  // screened comes out as zeros.
  clear(out, int64_t{nB} * nA * per, 0.0);
  if (nK == 0 || nA == 0 || nB == 0) return;
  // One allocation holds acc1 and acc2 (per each), then T1 and T2 (g each). The clear of 2 per
  // below relies on acc2 following acc1 directly.
  double* acc1 = arena_alloc<double>(2 * (per + g));
  double* acc2 = acc1 + per;
  double* T1 = acc2 + per;
  double* T2 = T1 + g;
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc1, 2 * per, 0.0);
    bool any = false;
    for (int f = 0; f < nfits; ++f) {
      // T1 and T2 still hold the previous fit record's values after a screened call, so they must
      // not be accumulated.
      if (V4akaiaj(T1, T2, &fits[f], &pair, nk, nab, threshold) != 0) continue;
      const double* cK = set_row(basK->c1, basK, fits[f].prim_a, lk);
      for (int c = 0; c < nK; ++c) {
        if (cK[c] == 0.0) continue;
        add(acc1 + c * g, T1, g, cK[c]);
        add(acc2 + c * g, T2, g, cK[c]);
        any = true;
      }
    }
    // Nothing was accumulated, either because every fit was screened or because all its
    // coefficients vanish, so the loop over shell pairs would only add zeros.
    if (!any) continue;
    const PairWeights w = weights(basA, basB, pair, la, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double w1 = w.large(a, b), w2 = w.small(a, b);
        if (w1 == 0.0 && w2 == 0.0) continue;
        // A runs faster than B: with nA = 3, shells a = 1 and b = 2 start at block 7.
        double* o = out + (int64_t{b} * nA + a) * per;
        add(o, acc1, per, w1);
        add(o, acc2, per, w2);
      }
  }
  arena_free(acc1);
}

// Without a fit shell there is nothing to accumulate, so each primitive result goes straight to
// the shell pairs with its two weights.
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

// The transpose of add_V4LLL: the density is first contracted over the shell pairs of A and B,
// then over the fit shells, which leaves one primitive density per fit and pair record for the
// derivative core. The weights must match those of add_V4LLL, or the gradient would no longer
// belong to its integrals.
void add_V4LLLxD(const double* dens, double* grad, const PrimitivePair* fits, const PrimitivePair* pairs,
                 const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB,
                 Threshold threshold, int nfits, int npairs, int lk, int la, int lb) {
  const int nK = shell_count(basK, lk), nA = shell_count(basA, la), nB = shell_count(basB, lb);
  // grad is an accumulator and keeps its contents here; a caller wanting only this term has to
  // clear it beforehand.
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
      // T2 follows T1 in the allocation, so 2 g clears both parts. Without it the density of the
      // previous fit record would be counted again.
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
      // The screening result is not needed: a screened record adds nothing to grad, and T1, T2 and
      // both are rebuilt for the next fit.
      VakaiaxjD(both, grad, &fits[f], seven, nk, 2 * nab, threshold);
    }
    arena_free(seven);
  }
  arena_free(acc1);
}

// Same scheme as V4akaiaj with five interleaved sets. For nk = 3, j = 2 and c = 1 the source row
// is 11, offset 33, and it goes to offset 6 of out[1].
int V5akaiaj(double* const out[5], const PrimitivePair* fit, const PrimitivePair* pair, int nk, int nab,
             Threshold threshold) {
  constexpr int kParts = 5;
  double* all = arena_alloc<double>(kParts * int64_t{nab} * nk + 1);
  const int screened = Vakaiaj(all, fit, pair, nk, kParts * nab, threshold);
  if (screened == 0)
    for (int j = 0; j < nab; ++j)
      for (int c = 0; c < kParts; ++c) copy(out[c] + int64_t{j} * nk, all + (kParts * int64_t{j} + c) * nk, nk);
  arena_free(all);
  return screened;
}

// Turns real angular functions into spinors before contraction, because the coefficient sets
// differ between the two j values and can only be applied to separate spinors. Each output needs 2
// nk (4 la + 2)(4 lb + 2) doubles, eight times one real part.
int V44akaiaj(double* out1, double* out2, const PrimitivePair* fit, const PrimitivePair* pair, int lk, int la, int lb,
              Threshold threshold) {
  const int nk = 2 * lk + 1, nab = (2 * la + 1) * (2 * lb + 1);
  const int64_t h = int64_t{nk} * nab;
  double* real = arena_alloc<double>(5 * h);
  double* const parts[5] = {real, real + h, real + 2 * h, real + 3 * h, real + 4 * h};
  const int screened = V5akaiaj(parts, fit, pair, nk, nab, threshold);
  if (screened == 0) {
    // Part 1 is a plain product with no spin-dependent pieces, hence the three null blocks; part 2
    // passes its scalar piece followed by z, x, y.
    Vnij_spinor(out1, parts[0], nullptr, nullptr, nullptr, la, lb, nk);
    Vnij_spinor(out2, parts[1], parts[2], parts[3], parts[4], la, lb, nk);
  }
  arena_free(real);
  return screened;
}

// For la = 1 there are six A spinors: 0 and 1 take ca1, 2 to 5 take ca3. For la = 0 the bound 2 la
// is 0, so every spinor takes ca3 and ca1 is unused.
void add44kij(double* dst, const double* src, int lk, int la, int lb, double ca1, double ca3, double cb1, double cb3) {
  const int nk = 2 * lk + 1, nsA = 4 * la + 2, nsB = 4 * lb + 2;
  for (int iB = 0; iB < nsB; ++iB) {
    const double wB = iB < 2 * lb ? cb1 : cb3;
    for (int iA = 0; iA < nsA; ++iA) {
      const double w = wB * (iA < 2 * la ? ca1 : ca3);
      if (w == 0.0) continue;
      // Offset in doubles, the factor 2 covering real and imaginary parts: nk = 3, nsA = 6, iB =
      // 1, iA = 2 gives 2 x 8 x 3 = 48.
      const int64_t at = 2 * (int64_t{iB} * nsA + iA) * nk;
      add(dst + at, src + at, 2 * int64_t{nk}, w);
    }
  }
}

// Follows add_V4LLL with complex spinor blocks in place of real ones. The weights cannot be folded
// into one number per shell pair, since each block mixes spinors of both j, so add44kij applies
// them spinor by spinor.
void add_V44LLL(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, const AtomicBasisBlock* basK,
                const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, Threshold threshold, int nfits, int npairs,
                int lk, int la, int lb) {
  const int nK = shell_count(basK, lk), nA = shell_count(basA, la), nB = shell_count(basB, lb);
  // For la = 1, lb = 0, lk = 1 this is 2 x 6 x 3 x 2 = 72.
  const int64_t b2 = 2 * int64_t{4 * la + 2} * (2 * lk + 1) * (4 * lb + 2);  // doubles of one spinor block
  const int64_t per = int64_t{nK} * b2;
  clear(out, int64_t{nB} * nA * per, 0.0);
  if (nK == 0 || nA == 0 || nB == 0) return;
  double* acc1 = arena_alloc<double>(2 * (per + b2));
  double* acc2 = acc1 + per;
  double* T1 = acc2 + per;
  double* T2 = T1 + b2;
  constexpr double kHalf = 0.5;  // per small coefficient: 1/4 on the product of two
  // Fills w with the large pair (sets 1, 3) and then the halved small pair (sets 2, 4), each
  // ordered j = l - 1/2, l + 1/2. It returns false when the primitive does not enter shell c at
  // all, so that the shell can be skipped.
  auto sets = [](const AtomicBasisBlock* X, int p, int l, int c, double w[4]) {
    const int64_t at = int64_t{p} * X->ns + X->fsl[l] + c;
    w[0] = X->c1[at];
    w[1] = X->c3[at];
    w[2] = kHalf * X->c2[at];
    w[3] = kHalf * X->c4[at];
    return w[0] != 0.0 || w[1] != 0.0 || w[2] != 0.0 || w[3] != 0.0;
  };
  double wA[4], wB[4];
  for (int r = 0; r < npairs; ++r) {
    const PrimitivePair& pair = pairs[r];
    clear(acc1, 2 * per, 0.0);
    bool any = false;
    for (int f = 0; f < nfits; ++f) {
      if (V44akaiaj(T1, T2, &fits[f], &pair, lk, la, lb, threshold) != 0) continue;
      const double* cK = set_row(basK->c1, basK, fits[f].prim_a, lk);
      for (int c = 0; c < nK; ++c) {
        if (cK[c] == 0.0) continue;
        // Fit coefficients are independent of the spinors and can be contracted first, just as in
        // the scalar form.
        add(acc1 + c * b2, T1, b2, cK[c]);
        add(acc2 + c * b2, T2, b2, cK[c]);
        any = true;
      }
    }
    if (!any) continue;
    for (int b = 0; b < nB; ++b) {
      if (!sets(basB, pair.prim_b, lb, b, wB)) continue;
      for (int a = 0; a < nA; ++a) {
        if (!sets(basA, pair.prim_a, la, a, wA)) continue;
        double* o = out + (int64_t{b} * nA + a) * per;
        for (int c = 0; c < nK; ++c) {
          // Large weights go only with acc1 and small ones only with acc2; the two parts never
          // share a coefficient set. If A has only large and B only small coefficients, every
          // product is zero and add44kij adds nothing.
          add44kij(o + c * b2, acc1 + c * b2, lk, la, lb, wA[0], wA[1], wB[0], wB[1]);
          add44kij(o + c * b2, acc2 + c * b2, lk, la, lb, wA[2], wA[3], wB[2], wB[3]);
        }
      }
    }
  }
  arena_free(acc1);
}

}  // namespace qv
