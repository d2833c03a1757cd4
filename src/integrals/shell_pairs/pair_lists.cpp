// Primitive-pair lists: one record per surviving product of two primitive
// Gaussians (or per primitive of one atom), in one arena block, and their
// Hermite arrays in a second block taken right after it.
//
// Gaussian product theorem: exp(-a|r-A|^2) exp(-b|r-B|^2) =
// exp(-ab|A-B|^2/p) exp(-p|r-P|^2), p = a + b, P = (aA + bB)/p; the bare
// prefactor K = 2 pi^(5/2) exp(-ab R^2/p)/p^(3/2) is 2 pi/p times the
// product's overlap, the factor the Coulomb kernels need.
//
// The lists start with density_max = 1, so that a screen on a list no
// density transform has reached stays that of unit densities; a transform
// then sets the true largest value (which may be far below 1 for a small
// density change).
//
// Tests: tests/integrals/shell_pairs/pair_lists_test.cpp.
#include "integrals/shell_pairs/pair_lists.hpp"

#include <algorithm>
#include <cmath>

#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kPi52x2 = 2.0 * 17.493418327624862;  // 2 pi^(5/2)

// Stays squared because the Gaussian product exponent ab R^2/p takes R^2 directly, so no root is
// needed.
double dist2(const double* A, const double* B) {
  const double dx = A[0] - B[0], dy = A[1] - B[1], dz = A[2] - B[2];
  return dx * dx + dy * dy + dz * dz;
}

// Turns the screening tolerance into the largest exponent mu that is still kept: exp(-mu) falls
// below eps once mu exceeds -ln(eps), so eps = 1e-10 gives about 23.03. A zero or negative eps has
// no usable logarithm and gets the fixed limit 50, where exp(-50) is about 2e-22.
double cutoff(double eps) { return eps > 0.0 ? -std::log(eps) : 50.0; }

// Largest coefficient of primitive p over all shells, or over the shells of
// l (l >= 0): |c1|, and in the four-component modes also the other sets, so
// that a primitive serving only a small component is kept.
double cmax(const AtomicBasisBlock* b, int p, int l) {
  // The range starts as all shells. With l given it narrows to fsl[l] up to but excluding fsl[l +
  // 1], and an l above lmax returns before fsl is read. An l without shells gives an empty range,
  // so the result stays 0, which callers take as a primitive to skip.
  int s0 = 0, s1 = b->ns;
  if (l >= 0) {
    if (l > b->lmax) return 0.0;
    s0 = b->fsl[l];
    s1 = b->fsl[l + 1];
  }
  // The mode decides how many of the four coefficient arrays are read. The pointers of the
  // remaining arrays are copied into the table below but never dereferenced.
  const int sets = b->mode == 0 ? 1 : b->mode == 1 ? 2 : 4;
  const double* const set[4] = {b->c1, b->c2, b->c3, b->c4};
  double c = 0.0;
  for (int k = 0; k < sets; ++k)
    for (int s = s0; s < s1; ++s) c = std::max(c, std::fabs(set[k][p * b->ns + s]));
  return c;
}

// Fills a record but gives it no Hermite storage: density and potential stay null until the
// builder has counted all its records and hands out the slices. L is the final Hermite degree,
// including any extra the caller added. The contraction coefficients are not stored here; they
// only take part in the screening, and K stays bare.
void set_two_centre(PrimitivePair* r, double a, double b, const double* A, const double* B, double K, int L, int pa,
                    int pb) {
  const double p = a + b;
  r->p = p;
  r->prefactor = K;
  // The exponent-weighted centre lies nearer the tighter Gaussian: a = 3, b = 1 puts it a quarter
  // of the way from A to B.
  for (int k = 0; k < 3; ++k) r->centre[k] = (a * A[k] + b * B[k]) / p;
  r->density_max = 1.0;
  r->L = L;
  r->prim_a = pa;
  r->prim_b = pb;
  r->kind = kPrefactorBare;
  r->density = nullptr;
  r->potential = nullptr;
}

// A single Gaussian is the product formula with no partner: the exponential is 1 and p = a, so the
// prefactor reduces to 2 pi^(5/2)/a^(3/2). The index -1 in prim_b says that there is no second
// primitive.
void set_one_centre(PrimitivePair* r, double a, const double* C, int L, int pa) {
  r->p = a;
  r->prefactor = kPi52x2 / (a * std::sqrt(a));
  for (int k = 0; k < 3; ++k) r->centre[k] = C[k];
  r->density_max = 1.0;
  r->L = L;
  r->prim_a = pa;
  r->prim_b = -1;
  r->kind = kPrefactorOneCentre;
  r->density = nullptr;
  r->potential = nullptr;
}

// The screen of the set-up builders for one pair: returns false when dropped,
// else K. test_coef: apply the coefficient test.
bool pair_passes(double a, double b, double R2, double L0, double cA, double cB, double eps, bool test_coef,
                 double* K) {
  const double p = a + b;
  // Worked case: a = b = 1 and R2 = 4 give mu = 2 and K = 34.987 exp(-2)/2^(3/2), about 1.67.
  const double mu = a * b * R2 / p;
  // The distance test comes first, so far pairs cost no exponential. K is not written on this
  // path, so a caller may read it only after a true result.
  if (mu > L0) return false;
  *K = kPi52x2 * std::exp(-mu) / (p * std::sqrt(p));
  // Signs are ignored and equality keeps the pair. With eps = 0 this test drops nothing, not even
  // a zero coefficient.
  if (test_coef && std::fabs(cA * cB * *K) < eps) return false;
  return true;
}

// Hands out consecutive Hermite slices of len(record) doubles to n records
// from one new arena block (at least one double), zeroed; the record after
// the last gets the end.
template <class Len>
double* hand_out(PrimitivePair* rec, int64_t n, Len len) {
  // Sizes are added up first because all slices share one block. The second loop must see the same
  // lengths, so len may depend only on fields that do not change in between.
  int64_t total = 0;
  for (int64_t i = 0; i < n; ++i) total += len(rec[i]);
  double* h = arena_alloc<double>(std::max<int64_t>(total, 1));
  clear(h, total, 0.0);
  double* at = h;
  for (int64_t i = 0; i < n; ++i) {
    // Both pointers name the same array by default; a builder that wants separate storage moves
    // potential afterwards.
    rec[i].density = rec[i].potential = at;
    at += len(rec[i]);
  }
  // This writes one past the n records, so the caller must have allocated n + 1. Only density is
  // set in that end record.
  rec[n].density = at;
  return h;
}

}  // namespace

void ijbbset(PrimitivePair** list, int32_t* count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double threshold, int lextra, int nfirst, int nsecond, int screen) {
  const double R2 = dist2(A, B);
  const int nA = basA->np, nB = basB->np;
  // Room for every primitive pair plus the end record, since the number of survivors is known only
  // after the loop.
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{nA} * nB + 1);
  int n = 0;
  for (int j = 0; j < nB; ++j) {
    const double b = basB->exps[j];
    const double cB = cmax(basB, j, -1);
    for (int i = 0; i < nA; ++i) {
      const double a = basA->exps[i];
      const double p = a + b;
      const double u = R2 * a * b / p;
      // This limit is fixed and applies even when screen is 0; exp(-40) is about 4e-18.
      if (u > 40.0) continue;
      const double K = kPi52x2 * std::exp(-u) / (p * std::sqrt(p));
      // The maximum over A's shells is evaluated only when screening is on, because the && stops
      // first.
      if (screen != 0 && threshold > std::fabs(cmax(basA, i, -1) * cB * K)) continue;
      set_two_centre(rec + n, a, b, A, B, K, basA->lhigh[i] + basB->lhigh[j] + lextra, i, j);
      ++n;
    }
  }
  *count = n;
  // Nothing has been taken after the record block yet, so freeing it returns the arena to its
  // state on entry.
  if (n == 0) {
    arena_free(rec);
    *list = nullptr;
    return;
  }
  *list = rec;
  // Example: nfirst = 1 and nsecond = 3 give 4 h3(L) doubles, with potential starting h3(L) after
  // density. With nfirst = 2 and nsecond = 0 the slice is 2 h3(L) and both pointers stay equal.
  const int blocks = nfirst > 0 && nsecond > 0 ? nfirst + nsecond : std::max(nfirst, nsecond);
  hand_out(rec, n, [&](const PrimitivePair& r) { return int64_t{blocks} * h3(r.L); });
  if (nfirst > 0 && nsecond > 0)
    for (int k = 0; k < n; ++k) rec[k].potential = rec[k].density + int64_t{nfirst} * h3(rec[k].L);
}

void setdbbij(PrimitivePair*** table, int32_t** counts, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
              const double* A, const double* B, double eps, int e, int c) {
  const int nA = first->ns, nB = second->ns;
  const double R2 = dist2(A, B);
  const double L0 = cutoff(eps);
  // The pointer table is taken before everything else so that freeing it also releases the
  // records, counts and Hermite arrays.
  PrimitivePair** tab = arena_alloc<PrimitivePair*>(int64_t{nA} * nB + 1);
  // The bound relies on npairs being at least the number of non-zero c1 entries of each block, as
  // each record uses one such entry from either side.
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{first->npairs} * second->npairs + 1);
  int32_t* cnt = arena_alloc<int32_t>(std::max(nA * nB, 1));
  int64_t n = 0;
  for (int si = 0; si < nB; ++si) {
    const int lB = second->lshell[si];
    for (int sj = 0; sj < nA; ++sj) {
      const int lA = first->lshell[sj];
      const int k = si * nA + sj;
      // Set even when the list turns out empty. The loops visit k in rising order, so the next
      // pointer is also the end of this list, and an empty list has equal start and end.
      tab[k] = rec + n;
      const int64_t start = n;
      for (int q = 0; q < second->np; ++q) {
        const double cB = second->c1[q * nB + si];
        if (cB == 0.0) continue;
        for (int pa = 0; pa < first->np; ++pa) {
          const double cA = first->c1[pa * nA + sj];
          if (cA == 0.0) continue;
          double K;
          if (!pair_passes(first->exps[pa], second->exps[q], R2, L0, cA, cB, eps, true, &K)) continue;
          set_two_centre(rec + n, first->exps[pa], second->exps[q], A, B, K, lA + lB + e, pa, q);
          ++n;
        }
      }
      cnt[k] = static_cast<int32_t>(n - start);
    }
  }
  tab[int64_t{nA} * nB] = rec + n;
  // Slices of each record, sized by its shell pair (its degree fixes lA + lB
  // only), handed out list by list.
  int64_t total = 0;
  // The degree cannot replace the shell pair here: (lA, lB) = (0, 2) needs 1 x 5 function pairs
  // and (1, 1) needs 3 x 3, though both have degree 2 + e.
  for (int si = 0; si < nB; ++si)
    for (int sj = 0; sj < nA; ++sj)
      total += int64_t{cnt[si * nA + sj]} * c * (2 * first->lshell[sj] + 1) * (2 * second->lshell[si] + 1) *
               h3(first->lshell[sj] + second->lshell[si] + e);
  double* h = arena_alloc<double>(std::max<int64_t>(total, 1));
  clear(h, total, 0.0);
  double* at = h;
  for (int si = 0; si < nB; ++si)
    for (int sj = 0; sj < nA; ++sj) {
      const int k = si * nA + sj;
      const int64_t len = int64_t{c} * (2 * first->lshell[sj] + 1) * (2 * second->lshell[si] + 1) *
                          h3(first->lshell[sj] + second->lshell[si] + e);
      // The order and length must match the summation above, otherwise the slices would run past
      // the block.
      for (int r = 0; r < cnt[k]; ++r) {
        tab[k][r].density = tab[k][r].potential = at;
        at += len;
      }
    }
  rec[n].density = at;
  *table = tab;
  *counts = cnt;
}

namespace {

// Records of class (lA, lB) appended at rec + n; returns the new n.
int64_t class_records(PrimitivePair* rec, int64_t n, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
                      const double* A, const double* B, double eps, int lA, int lB, int e) {
  // The range check has to precede the nsl lookups, which are indexed by l.
  if (lA > first->lmax || lB > second->lmax) return n;
  if (first->nsl[lA] == 0 || second->nsl[lB] == 0) return n;
  const double R2 = dist2(A, B);
  const double L0 = cutoff(eps);
  // On coinciding centres the coefficient test is switched off, so small products are kept there.
  // The zero-maximum checks below still remove primitives that no shell of the class uses.
  const bool test = R2 > 1e-16;
  for (int q = 0; q < second->np; ++q) {
    const double cB = cmax(second, q, lB);
    if (cB == 0.0) continue;
    for (int pa = 0; pa < first->np; ++pa) {
      const double cA = cmax(first, pa, lA);
      if (cA == 0.0) continue;
      double K;
      if (!pair_passes(first->exps[pa], second->exps[q], R2, L0, cA, cB, eps, test, &K)) continue;
      set_two_centre(rec + n, first->exps[pa], second->exps[q], A, B, K, lA + lB + e, pa, q);
      ++n;
    }
  }
  return n;
}

// Doubles per record of a class: c sets for each of the (2lA+1)(2lB+1) function pairs. For lA = 1,
// lB = 2, e = 0, c = 7 that is 105 h3(3).
int64_t class_len(int lA, int lB, int e, int c) { return int64_t{c} * (2 * lA + 1) * (2 * lB + 1) * h3(lA + lB + e); }

}  // namespace

void setdbbLL(PrimitivePair** table, int32_t* counts, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
              const double* A, const double* B, double eps, int e, int c) {
  for (int k = 0; k < 100; ++k) {
    table[k] = nullptr;
    counts[k] = 0;
  }
  // Counts every class up to both lmax values as if no pair were dropped; the leading 1 is the end
  // record.
  int64_t bound = 1;
  for (int lB = 0; lB <= second->lmax; ++lB)
    for (int lA = 0; lA <= first->lmax; ++lA) bound += int64_t{first->np} * second->np;
  PrimitivePair* rec = arena_alloc<PrimitivePair>(bound);
  int64_t n = 0;
  // The index 10 lB + lA has one decimal digit per l, so classes above l = 9 are left out. The two
  // later loops use the same limits and order, which keeps records and slices in step.
  for (int lB = 0; lB <= std::min(second->lmax, 9); ++lB)
    for (int lA = 0; lA <= std::min(first->lmax, 9); ++lA) {
      const int64_t start = n;
      n = class_records(rec, n, first, second, A, B, eps, lA, lB, e);
      counts[10 * lB + lA] = static_cast<int32_t>(n - start);
      if (n > start) table[10 * lB + lA] = rec + start;
    }
  if (n == 0) {
    arena_free(rec);
    return;
  }
  // Class (0, 0) is visited first, so this changes nothing when it has records. When it is empty,
  // table[0] is still non-null with counts[0] = 0, so test the count and not the pointer.
  table[0] = rec;
  int64_t total = 0;
  for (int lB = 0; lB <= std::min(second->lmax, 9); ++lB)
    for (int lA = 0; lA <= std::min(first->lmax, 9); ++lA) total += counts[10 * lB + lA] * class_len(lA, lB, e, c);
  double* h = arena_alloc<double>(total);
  clear(h, total, 0.0);
  double* at = h;
  for (int lB = 0; lB <= std::min(second->lmax, 9); ++lB)
    for (int lA = 0; lA <= std::min(first->lmax, 9); ++lA) {
      const int k = 10 * lB + lA;
      for (int r = 0; r < counts[k]; ++r) {
        table[k][r].density = table[k][r].potential = at;
        at += class_len(lA, lB, e, c);
      }
    }
  rec[n].density = at;
}

void setdLL(PrimitivePair** list, int32_t* count, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
            const double* A, const double* B, double eps, int lA, int lB, int e, int c) {
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{first->np} * second->np + 1);
  const int64_t n = class_records(rec, 0, first, second, A, B, eps, lA, lB, e);
  *count = static_cast<int32_t>(n);
  if (n == 0) {
    arena_free(rec);
    *list = nullptr;
    return;
  }
  *list = rec;
  // All records belong to one class and share one length, which needs lA and lB separately and so
  // is not derived from the record's degree.
  hand_out(rec, n, [&](const PrimitivePair&) { return class_len(lA, lB, e, c); });
}

void setdccij(PrimitivePair** list, int32_t* count, const double* A, const double* B, const double* expA,
              const double* expB, double eps, const double* coefA, const double* coefB, int nA, int nB, int lA, int lB,
              int e, int c) {
  const double R2 = dist2(A, B);
  const double L0 = cutoff(eps);
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{nA} * nB + 1);
  int64_t n = 0;
  for (int q = 0; q < nB; ++q)
    for (int pa = 0; pa < nA; ++pa) {
      double K;
      // The coefficient test runs at any distance here, unlike in the class lists. There is also
      // no separate check for zeros: a positive eps drops them, while eps = 0 keeps them.
      if (!pair_passes(expA[pa], expB[q], R2, L0, coefA[pa], coefB[q], eps, true, &K)) continue;
      set_two_centre(rec + n, expA[pa], expB[q], A, B, K, lA + lB + e, pa, q);
      ++n;
    }
  *count = static_cast<int32_t>(n);
  if (n == 0) {
    arena_free(rec);
    *list = nullptr;
    return;
  }
  *list = rec;
  hand_out(rec, n, [&](const PrimitivePair&) { return class_len(lA, lB, e, c); });
}

namespace {

// Appends without any screening by size: a primitive is left out only when its largest coefficient
// over the shells of l is exactly zero.
int64_t one_centre_records(PrimitivePair* rec, int64_t n, const AtomicBasisBlock* b, const double* C, int l) {
  if (l > b->lmax || b->nsl[l] == 0) return n;
  for (int pa = 0; pa < b->np; ++pa) {
    if (cmax(b, pa, l) == 0.0) continue;
    set_one_centre(rec + n, b->exps[pa], C, l, pa);
    ++n;
  }
  return n;
}

}  // namespace

void setdbL(PrimitivePair** table, int32_t* counts, const AtomicBasisBlock* block, const double* centre, int c) {
  const int lmax = block->lmax;
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{lmax + 1} * block->np + 1);
  int64_t n = 0;
  for (int l = 0; l <= lmax; ++l) {
    // An l without shells gets an empty range instead of null, so entry l + 1 is a valid end for
    // each list.
    table[l] = rec + n;
    const int64_t start = n;
    n = one_centre_records(rec, n, block, centre, l);
    counts[l] = static_cast<int32_t>(n - start);
  }
  table[lmax + 1] = rec + n;
  // No extra degree is added in these lists, so r.L equals l and can supply the function count as
  // well.
  hand_out(rec, n, [&](const PrimitivePair& r) { return int64_t{c} * (2 * r.L + 1) * h3(r.L); });
}

// Unlike the two-atom builders, an empty result keeps its blocks: the list is non-null with count
// 0, its first record is the end record, and the caller still has to release it.
void setdL(PrimitivePair** list, int32_t* count, const AtomicBasisBlock* block, const double* centre, int l, int c) {
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{block->np} + 1);
  const int64_t n = one_centre_records(rec, 0, block, centre, l);
  *list = rec;
  *count = static_cast<int32_t>(n);
  hand_out(rec, n, [&](const PrimitivePair&) { return int64_t{c} * (2 * l + 1) * h3(l); });
}

void setdbk(PrimitivePair*** table, int32_t** counts, const AtomicBasisBlock* block, const double* centre, int e,
            int c) {
  const int ns = block->ns;
  // Taken first, so that one release of the table covers the three blocks that follow.
  PrimitivePair** tab = arena_alloc<PrimitivePair*>(ns + 1);
  PrimitivePair* rec = arena_alloc<PrimitivePair>(int64_t{block->npairs} + 1);
  int32_t* cnt = arena_alloc<int32_t>(std::max(ns, 1));
  int64_t n = 0;
  for (int s = 0; s < ns; ++s) {
    tab[s] = rec + n;
    const int l = block->lshell[s];
    for (int pa = 0; pa < block->np; ++pa) {
      if (block->c1[pa * ns + s] == 0.0) continue;
      // The stored degree includes e, so the function count below has to come from lshell: l = 1
      // with e = 1 means 3 functions of h3(2) terms each.
      set_one_centre(rec + n, block->exps[pa], centre, l + e, pa);
      ++n;
    }
    cnt[s] = static_cast<int32_t>(n - (tab[s] - rec));
  }
  tab[ns] = rec + n;
  int64_t total = 0;
  for (int s = 0; s < ns; ++s) total += int64_t{cnt[s]} * c * (2 * block->lshell[s] + 1) * h3(block->lshell[s] + e);
  double* h = arena_alloc<double>(std::max<int64_t>(total, 1));
  clear(h, total, 0.0);
  double* at = h;
  for (int s = 0; s < ns; ++s)
    for (int r = 0; r < cnt[s]; ++r) {
      tab[s][r].density = tab[s][r].potential = at;
      at += int64_t{c} * (2 * block->lshell[s] + 1) * h3(block->lshell[s] + e);
    }
  // Closes the last slice, so a record's slice length can be read as the next record's density
  // minus its own.
  rec[n].density = at;
  *table = tab;
  *counts = cnt;
}

}  // namespace qv
