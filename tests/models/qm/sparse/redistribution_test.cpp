// Block copies between patterns against the dense matrices they stand for:
// every copy mode (direct, transposed, symmetric and antisymmetric stores)
// both ways, the transpose and the symmetrised pattern as new matrices, the
// size-filtered copy, and the line naming a missing block.
#include "models/qm/sparse/redistribution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "models/qm/sparse/domain_blocks.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/sparse_moves.hpp"
#include "random_blocks.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::redistribution_test {
namespace {

using test::BlockSet;
using test::Entry;
using dvec = std::vector<double>;

// The static flag lets the request of 16 << 20 = 16777216 bytes through on the first call only, so
// a test can open with this call whatever order or subset of the tests runs.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

bool all(const Entry&) { return true; }

// Only the offsets and the block count of s are read; the pattern comes from M. So s may list
// other entries, but it must carry the offsets M was laid out with. Elements outside M's pattern
// keep the zero D starts with.
dvec to_dense(SparseBlockMatrix* M, const BlockSet& s) {
  dvec D(static_cast<size_t>(s.N()) * s.N(), 0.0);
  mi_movAnn(D.data(), M->table, s.off.data(), s.off.data(), M->col_list, M->row_start, s.n(), s.n(), -1, 0, 0);
  return D;
}

TEST(QmRedistribution, EveryCopyModeBothWays) {
  arena();
  const BlockSet lower = test::random_set(111, 7, 0.5, true), full = test::random_set(113, 7, 0.6, false);
  const BlockSet want = test::random_set(117, 7, 0.4, false);
  const int N = lower.N(), n = lower.n();
  const int32_t* o = lower.off.data();
  // One V of order N supplies the values for X and Y alike, so the sets must divide the functions
  // in the same way. The copies take over the offsets of lower; their entries stay valid because
  // all three sets have 7 blocks.
  BlockSet w = want, f = full;
  w.off = f.off = lower.off;
  const dvec V = test::random_values(119, N);
  // Only what the stored pattern reaches is asked for.
  std::set<std::pair<int, int>> in_lower, in_full;
  for (const Entry& e : lower.entries) in_lower.insert({e.i, e.k});
  for (const Entry& e : f.entries) in_full.insert({e.i, e.k});
  struct Row {
    int mode;
    double sign;  // of the transposed copies
  };
  for (const Row& row : {Row{1, 1.0}, Row{-1, 1.0}, Row{0, 1.0}, Row{2, -1.0}}) {
    const bool sym = row.mode == 0 || row.mode == 2;
    BlockSet y = w;
    y.entries.clear();
    for (const Entry& e : w.entries) {
      // For target entry (2, 5) the source must hold (2, 5) in mode 1 and (5, 2) in mode -1; modes
      // 0 and 2 fold the pair to (max, min) = (5, 2). Entries without such a block are left out
      // because the copy stops on them, as the end of the test shows.
      const bool ok = row.mode == 1    ? in_full.count({e.i, e.k}) > 0
                      : row.mode == -1 ? in_full.count({e.k, e.i}) > 0
                                       : in_lower.count({std::max(e.i, e.k), std::min(e.i, e.k)}) > 0;
      if (ok) y.entries.push_back(e);
    }
    const BlockSet& xs = sym ? lower : f;
    SparseBlockMatrix* X = test::lay_out(xs, all, o, 0);
    test::fill(X, xs, V);
    SparseBlockMatrix* Y = test::lay_out(y, all, o, 0);
    mi_movmm2(X->table, Y->table, o, o, X->col_list, Y->col_list, X->row_start, Y->row_start, n, row.mode, 1);
    const dvec got = to_dense(Y, y);
    for (const Entry& e : y.entries) {
      // In modes 0 and 2 a diagonal block counts as direct: it is taken without transposing and,
      // in mode 2, without the sign. Copying and negating do not round, so the comparison can be
      // exact.
      const bool direct = row.mode == 1 || (sym && e.k <= e.i);
      for (int a = y.off[e.i]; a < y.off[e.i + 1]; ++a)
        for (int b = y.off[e.k]; b < y.off[e.k + 1]; ++b)
          EXPECT_EQ(got[a * N + b], direct ? V[a * N + b] : row.sign * V[b * N + a]) << row.mode;
    }
    // Back: Y into a cleared X gives the same blocks where Y reached them.
    std::memset(X->table[0], 0, sizeof(double) * static_cast<size_t>(X->count));
    mi_movmm2(X->table, Y->table, o, o, X->col_list, Y->col_list, X->row_start, Y->row_start, n, row.mode, 0);
    const dvec back = to_dense(X, xs);
    for (const Entry& e : y.entries) {
      const bool direct = row.mode == 1 || (sym && e.k <= e.i);
      // The place in X that the target entry came from: (5, 2) for entry (2, 5) in mode 0. No sign
      // is expected here, because in mode 2 Y holds the negated transpose and the way back negates
      // it again.
      const int ri = direct ? e.i : e.k, rk = direct ? e.k : e.i;
      for (int a = y.off[ri]; a < y.off[ri + 1]; ++a)
        for (int b = y.off[rk]; b < y.off[rk + 1]; ++b) EXPECT_EQ(back[a * N + b], V[a * N + b]) << row.mode;
    }
    arena_free(X);
  }
  // A block the source lacks is named with its row.
  const BlockSet one = {lower.off, {{0, 0}}}, two = {lower.off, {{1, 0}}};
  SparseBlockMatrix* X = test::lay_out(one, all, o, 0);
  SparseBlockMatrix* Y = test::lay_out(two, all, o, 0);
  QV_EXPECT_STOP(mi_movmm2(X->table, Y->table, o, o, X->col_list, Y->col_list, X->row_start, Y->row_start, n, 1, 1),
                 "0: i,j=0,1 mi_movmm2:37");
  QV_EXPECT_STOP(mi_movmm2(X->table, Y->table, o, o, X->col_list, Y->col_list, X->row_start, Y->row_start, n, 5, 1),
                 "mi_movmm2: copy mode 5");
  arena_free(X);
}

TEST(QmRedistribution, TransposeSymmetrisedAndFilteredMatrices) {
  arena();
  const BlockSet s = test::random_set(123, 6, 0.45, false);
  const int N = s.N(), n = s.n();
  const int32_t* o = s.off.data();
  const dvec V = test::random_values(127, N), P = test::on_pattern(s, V);
  SparseBlockMatrix* X = test::lay_out(s, all, o, 0);
  test::fill(X, s, V);
  SparseBlockMatrix* T = mi_movtm1a(X->table, o, o, X->col_list, X->row_start, n, n);
  BlockSet ts = s;
  ts.entries.clear();
  for (int i = 0; i < n; ++i)
    for (int j = T->row_start[i]; j < T->row_start[i + 1]; ++j) ts.entries.push_back({i, T->col_list[j]});
  const dvec DT = to_dense(T, ts);
  // Comparing all N * N elements also covers the zeros, so a block missing from T or put in the
  // wrong place shows up as well as a wrong value.
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) EXPECT_EQ(DT[a * N + b], P[b * N + a]);
  SparseBlockMatrix* S = mi_kmts(o, o, X->col_list, X->row_start, n);
  std::set<std::pair<int, int>> e, got;
  for (const Entry& x : s.entries) {
    e.insert({x.i, x.k});
    e.insert({x.k, x.i});
  }
  for (int i = 0; i < n; ++i)
    for (int j = S->row_start[i]; j < S->row_start[i + 1]; ++j) got.insert({i, S->col_list[j]});
  EXPECT_EQ(got, e);
  // Filtered copy: kept blocks by Frobenius norm, the rest gone; diagonals stay.
  SparseBlockMatrix* F = nullptr;
  const double t = 0.9;
  const int kept = mi_movmmz(&F, X->table, o, o, X->col_list, X->row_start, t, 0, n, 2);
  EXPECT_EQ(kept, F->count);
  int j = 0;
  for (const Entry& x : s.entries) {
    // The test is on squares, which saves the root, and it is strict. With t * t = 0.81 a 1 x 2
    // block holding 0.8 and 0.5 gives 0.64 + 0.25 = 0.89 and stays, although neither element
    // reaches 0.9.
    double s2 = 0.0;
    for (int a = s.off[x.i]; a < s.off[x.i + 1]; ++a)
      for (int b = s.off[x.k]; b < s.off[x.k + 1]; ++b) s2 += V[a * N + b] * V[a * N + b];
    const bool keep = x.i == x.k || s2 > t * t;
    if (!keep) continue;
    // j counts the kept entries and walks F in step with s.entries, so both must run by row and
    // then column. The assertion ends the test before col_list is read past its last entry.
    ASSERT_LT(j, F->row_start[n]);
    EXPECT_EQ(F->col_list[j], x.k);
    EXPECT_EQ(F->table[j][0], V[s.off[x.i] * N + s.off[x.k]]);
    ++j;
  }
  EXPECT_EQ(j, F->row_start[n]);
  // A negative threshold keeps every block, off-diagonal ones included.
  for (const int diagonal : {0, 1}) {
    // Squaring -1.0 would give a limit of 1 and drop the smaller blocks, so the sign of the
    // threshold has to count by itself. The flag passed after it must make no difference in this
    // case.
    SparseBlockMatrix* A = nullptr;
    mi_movmmz(&A, X->table, o, o, X->col_list, X->row_start, -1.0, diagonal, n, 2);
    ASSERT_EQ(A->row_start[n], X->row_start[n]);
    EXPECT_EQ(to_dense(A, s), to_dense(X, s)) << diagonal;
  }
  arena_free(X);
}

TEST(QmDomainBlocks, AtomBlocksIntoDomainBlocksAndBack) {
  arena();
  // Seven atoms in three domains, listed out of order.
  const int na = 7, nd = 3;
  const std::vector<int32_t> atoms = {4, 0, 2, 6, 1, 3, 5}, ds = {0, 3, 4, 7};
  for (int word : {1, 0}) {
    BlockSet s = test::random_set(229 + word, na, 0.5, word == 0);
    if (word == 0) {  // a third of the pairs stored the other way round
      // Entry (3, 0) becomes (0, 3), while (2, 0) stays. The swap breaks the order by rows, and
      // the sort restores it because row starts can only describe entries grouped by row.
      for (Entry& e : s.entries)
        if ((e.i + e.k) % 3 == 0) std::swap(e.i, e.k);
      std::sort(s.entries.begin(), s.entries.end(),
                [](const Entry& a, const Entry& b) { return a.i != b.i ? a.i < b.i : a.k < b.k; });
    }
    const int N = s.N();
    dvec V = test::random_values(233, N);
    if (word == 0)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q < p; ++q) V[q * N + p] = V[p * N + q];
    std::vector<int32_t> domain(na), ao(na), dof(nd + 1);
    for (int d = 0; d < nd; ++d)
      for (int p = ds[d]; p < ds[d + 1]; ++p) domain[atoms[p]] = d;
    // Afterwards function p of atom a sits at dof[domain[a]] + ao[a] + p in the domain numbering:
    // dof holds the domain starts and ao the place of the atom inside its domain.
    mi_nrc(ao.data(), dof.data(), s.off.data(), atoms.data(), ds.data(), na, nd);
    SparseBlockMatrix* A = test::lay_out(s, all, s.off.data(), 0);
    test::fill(A, s, V);
    // Local domain pattern (the lower triangle of its symmetrisation when by half).
    std::vector<int32_t> drs(nd + 1);
    // Called without a column array the routine returns the number of domain pairs, and the second
    // call fills them in. The array gets 2 * t0 + 1 slots because mi_ku later symmetrises in
    // place, mirroring can at most double the pairs, and the extra slot keeps it non-empty.
    const int t0 =
        mi_kccrr(nullptr, drs.data(), A->col_list, A->row_start, atoms.data(), ds.data(), domain.data(), na, nd);
    std::vector<int32_t> dc(2 * t0 + 1);
    mi_kccrr(dc.data(), drs.data(), A->col_list, A->row_start, atoms.data(), ds.data(), domain.data(), na, nd);
    if (word == 0) mi_ku(dc.data(), drs.data(), nd, 0);
    BlockSet dset;
    dset.off = dof;
    for (int d = 0; d < nd; ++d)
      for (int e = drs[d]; e < drs[d + 1]; ++e) dset.entries.push_back({d, dc[e]});
    SparseBlockMatrix* D = test::lay_out(dset, all, dof.data(), 0);
    mi_movmmc(D->table, A->table, s.off.data(), s.off.data(), ao.data(), ao.data(), dof.data(), dof.data(),
              domain.data(), A->col_list, A->row_start, D->col_list, D->row_start, na, nd, word, 0);
    // Every element of a domain block is the dense element of its two atoms
    // when their pair is stored (either way round for word 0), else zero.
    std::vector<int> global_of(N), atom_of(N);
    // These two tables invert the domain numbering: for a position among the domain functions they
    // give the dense index and the atom, so the check below needs no knowledge of the order of
    // atoms inside a domain.
    for (int a = 0; a < na; ++a)
      for (int p = 0; p < s.off[a + 1] - s.off[a]; ++p) {
        global_of[dof[domain[a]] + ao[a] + p] = s.off[a] + p;
        atom_of[dof[domain[a]] + ao[a] + p] = a;
      }
    std::set<std::pair<int, int>> stored;
    for (const Entry& e : s.entries) stored.insert({e.i, e.k});
    for (int d = 0; d < nd; ++d)
      for (int e = D->row_start[d]; e < D->row_start[d + 1]; ++e) {
        const int h = D->col_list[e], W = dof[h + 1] - dof[h];
        for (int x = 0; x < dof[d + 1] - dof[d]; ++x)
          for (int y = 0; y < W; ++y) {
            const int gx = dof[d] + x, gy = dof[h] + y;
            const int a = atom_of[gx], b = atom_of[gy];
            const bool in = stored.count({a, b}) || (word == 0 && stored.count({b, a}));
            EXPECT_EQ(D->table[e][x * W + y], in ? V[global_of[gx] * N + global_of[gy]] : 0.0) << word;
          }
      }
    // Back out after doubling the domain blocks: every atom block doubled.
    for (int p = 0; p < D->count; ++p) D->table[0][p] *= 2.0;
    std::memset(A->table[0], 0, sizeof(double) * static_cast<size_t>(A->count));
    mi_movmmc(D->table, A->table, s.off.data(), s.off.data(), ao.data(), ao.data(), dof.data(), dof.data(),
              domain.data(), A->col_list, A->row_start, D->col_list, D->row_start, na, nd, word, 1);
    const dvec back = to_dense(A, s), P = test::on_pattern(s, V);
    for (int p = 0; p < N * N; ++p) EXPECT_EQ(back[p], 2.0 * P[p]) << word;
    // A domain pattern without the pair of a stored block is refused with its atoms.
    if (word == 1 && D->row_start[nd] > 0) {
      // Row starts that are all zero describe an empty domain pattern, so whichever atom block
      // comes first has no domain block to go to. The guard above makes sure there is at least one
      // such block.
      std::vector<int32_t> none(nd + 1, 0);
      QV_EXPECT_STOP(
          mi_movmmc(D->table, A->table, s.off.data(), s.off.data(), ao.data(), ao.data(), dof.data(), dof.data(),
                    domain.data(), A->col_list, A->row_start, D->col_list, none.data(), na, nd, word, 0),
          "ir,jr=");
    }
    arena_free(A);
  }
}

TEST(QmRedistribution, OccupiedAndOccupiedVirtualParts) {
  arena();
  // Atoms of 3, 2, 4 functions with 1, 2, 2 occupied; every pair stored.
  const std::vector<int32_t> tot = {0, 3, 5, 9}, occ = {0, 1, 3, 5}, virt = {0, 2, 2, 4};
  const int n = 3, N = 9;
  BlockSet s;
  s.off = tot;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) s.entries.push_back({i, k});
  // V is made symmetric because the way back writes both the occupied-virtual part and its mirror
  // from the one stored block; with a general V the mirrored half could not match.
  dvec V = test::random_values(281, N);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) V[b * N + a] = V[a * N + b];
  SparseBlockMatrix* F = test::lay_out(s, all, tot.data(), 0);
  test::fill(F, s, V);
  // Occupied x occupied, leading and trailing.
  BlockSet so = s;
  so.off = occ;
  for (int trailing : {0, 1}) {
    SparseBlockMatrix* O = test::lay_out(so, all, occ.data(), 0);
    mi_movmoo(F->table, O->table, tot.data(), occ.data(), F->col_list, F->row_start, n, trailing, 1);
    for (int j = 0; j < 9; ++j) {
      // All nine pairs are stored row by row, so entry j is (j / 3, j % 3). For the trailing part
      // of block (2, 0) the shifts are r0 = 4 - 2 = 2 and c0 = 3 - 1 = 2, and its first element is
      // V[(5 + 2) * 9 + 0 + 2] = V[65].
      const int i = j / 3, k = j % 3, Oi = occ[i + 1] - occ[i], Ok = occ[k + 1] - occ[k];
      const int r0 = trailing ? tot[i + 1] - tot[i] - Oi : 0, c0 = trailing ? tot[k + 1] - tot[k] - Ok : 0;
      for (int r = 0; r < Oi; ++r)
        for (int c = 0; c < Ok; ++c)
          EXPECT_EQ(O->table[j][r * Ok + c], V[(tot[i] + r0 + r) * N + tot[k] + c0 + c]) << trailing;
    }
    arena_free(O);
  }
  // Occupied x virtual: taken, then put into a cleared full matrix.
  BlockSet sv = s;
  sv.off = virt;
  // Rows are sized by occ and columns by virt, so a block is Oi x Vk. Atom 1 has 2 functions, both
  // occupied, which makes the blocks in its column zero wide: the copy has to pass over them
  // without losing its place.
  SparseBlockMatrix* P = test::lay_out(sv, all, occ.data(), 0);
  mi_movmvo(F->table, P->table, tot.data(), occ.data(), F->col_list, P->col_list, F->row_start, P->row_start, n, 1);
  for (int j = 0; j < 9; ++j) {
    const int i = j / 3, k = j % 3, Oi = occ[i + 1] - occ[i], Ok = occ[k + 1] - occ[k], Vk = virt[k + 1] - virt[k];
    for (int r = 0; r < Oi; ++r)
      for (int c = 0; c < Vk; ++c) EXPECT_EQ(P->table[j][r * Vk + c], V[(tot[i] + r) * N + tot[k] + Ok + c]);
  }
  std::memset(F->table[0], 0, sizeof(double) * static_cast<size_t>(F->count));
  mi_movmvo(F->table, P->table, tot.data(), occ.data(), F->col_list, P->col_list, F->row_start, P->row_start, n, 0);
  const dvec D = to_dense(F, s);
  // Function 6 belongs to atom 2, which starts at 5; 6 - 5 = 1 is below its 2 occupied ones, so it
  // is occupied. Function 7 gives 2 and is virtual.
  auto occupied = [&](int a) {
    int i = 0;
    while (tot[i + 1] <= a) ++i;
    return a - tot[i] < occ[i + 1] - occ[i];
  };
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b)
      EXPECT_EQ(D[a * N + b], occupied(a) != occupied(b) ? V[a * N + b] : 0.0) << a << "," << b;
  arena_free(F);
}

TEST(QmRedistribution, ReorderingBetweenIndexListsAndContiguousBlocks) {
  arena();
  const int N = 10, nK = 3, nL = 4;
  const std::vector<int32_t> off = {0, 3, 5, 10}, lists = {7, 2, 9, 0, 5, 3, 8, 1, 4, 6}, ls = {0, 3, 5, 8, 10};
  dvec M = test::random_values(307, N);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) M[b * N + a] = M[a * N + b];
  BlockSet kset;
  kset.off = off;
  for (int g = 0; g < nK; ++g)
    for (int t2 = 0; t2 < nK; ++t2) kset.entries.push_back({g, t2});
  BlockSet lset;
  lset.off = ls;  // list block j has ls[j+1] - ls[j] indices
  // Each unordered pair of lists is stored exactly once but not always the same way round: (2, 0)
  // and (3, 1) lie below the diagonal, (0, 1), (1, 2), (2, 3) and (0, 3) above it. Both
  // orientations of the reordering are exercised that way.
  for (int a = 0; a < nL; ++a)
    for (int b = 0; b < nL; ++b)
      if (a == b || (a > b && (a + b) % 2 == 0) || (a < b && (a + b) % 2 == 1)) lset.entries.push_back({a, b});
  SparseBlockMatrix* K = test::lay_out(kset, all, off.data(), 0);
  test::fill(K, kset, M);
  SparseBlockMatrix* L = test::lay_out(lset, all, ls.data(), 0);
  std::memset(L->table[0], 0, sizeof(double) * static_cast<size_t>(L->count));
  // The transposed pattern of L: for column w the rows that store it, with starts from counts
  // shifted by one slot and then summed. Column 0 is stored in rows 0 and 2, so ltc begins 0, 2
  // and ltrs begins 0, 2.
  std::vector<int32_t> ltrs(nL + 1, 0), ltc;
  for (int w = 0; w < nL; ++w)
    for (const Entry& e : lset.entries)
      if (e.k == w) ltc.push_back(e.i);
  for (const Entry& e : lset.entries) ++ltrs[e.k + 1];
  for (int w = 0; w < nL; ++w) ltrs[w + 1] += ltrs[w];
  mi_ordm1(L->table, K->table, lists.data(), ls.data(), off.data(), L->col_list, L->row_start, ltc.data(), ltrs.data(),
           K->col_list, K->row_start, nL, nK, 1);
  for (int i = 0; i < nL; ++i)
    for (int j = L->row_start[i]; j < L->row_start[i + 1]; ++j) {
      const int w = L->col_list[j], lw = ls[w + 1] - ls[w];
      for (int g = 0; g < ls[i + 1] - ls[i]; ++g)
        for (int b = 0; b < lw; ++b) EXPECT_EQ(L->table[j][g * lw + b], M[lists[ls[i] + g] * N + lists[ls[w] + b]]);
    }
  std::memset(K->table[0], 0, sizeof(double) * static_cast<size_t>(K->count));
  mi_ordm1(L->table, K->table, lists.data(), ls.data(), off.data(), L->col_list, L->row_start, ltc.data(), ltrs.data(),
           K->col_list, K->row_start, nL, nK, 0);
  std::vector<int> listof(N);
  for (int j = 0; j < nL; ++j)
    for (int p = ls[j]; p < ls[j + 1]; ++p) listof[lists[p]] = j;
  const dvec D = to_dense(K, kset);
  // An entry (j, j) stands in both the pattern of L and its transpose, and elements whose two
  // indices share a list are expected doubled. Indices 7 and 2 are both in list 0 and give 2 M,
  // while 7 and 0 lie in different lists and give M once.
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) EXPECT_EQ(D[a * N + b], (listof[a] == listof[b] ? 2.0 : 1.0) * M[a * N + b]);
  arena_free(K);
}

TEST(QmRedistribution, NewIndexListMatrixFromContiguousBlocks) {
  arena();
  const int N = 10, nK = 3, nL = 4;
  const std::vector<int32_t> off = {0, 3, 5, 10}, lists = {7, 2, 9, 0, 5, 3, 8, 1, 4, 6}, ls = {0, 3, 5, 8, 10};
  dvec M = test::random_values(311, N);
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < a; ++b) M[b * N + a] = M[a * N + b];
  BlockSet kset;
  kset.off = off;
  // Blocks 1 and 2 are not coupled in either direction, so some elements of a list block have no
  // source. Functions 8 and 7 share block 2 and bring list block (2, 0) into being, but its
  // element for 3 and 7 joins blocks 1 and 2 and must be zero.
  kset.entries = {{0, 0}, {1, 1}, {2, 0}, {2, 2}};
  SparseBlockMatrix* K = test::lay_out(kset, all, off.data(), 0);
  test::fill(K, kset, M);
  SparseBlockMatrix* L =
      mi_ordm1a(K->table, lists.data(), ls.data(), off.data(), K->col_list, K->row_start, nullptr, nullptr, nL, nK);
  std::vector<int> listof(N), blockof(N);
  for (int j = 0; j < nL; ++j)
    for (int p = ls[j]; p < ls[j + 1]; ++p) listof[lists[p]] = j;
  for (int g = 0; g < nK; ++g)
    for (int e = off[g]; e < off[g + 1]; ++e) blockof[e] = g;
  std::set<std::pair<int, int>> kp, expect, got;
  for (const Entry& e : kset.entries) kp.insert({e.i, e.k});
  auto reached = [&](int a, int b) { return kp.count({blockof[a], blockof[b]}) || kp.count({blockof[b], blockof[a]}); };
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b)
      if (kp.count({blockof[a], blockof[b]}))
        expect.insert({std::max(listof[a], listof[b]), std::min(listof[a], listof[b])});
  for (int i = 0; i < nL; ++i)
    for (int j = L->row_start[i]; j < L->row_start[i + 1]; ++j) {
      const int w = L->col_list[j], lw = ls[w + 1] - ls[w];
      got.insert({i, w});
      for (int g = 0; g < ls[i + 1] - ls[i]; ++g)
        for (int b = 0; b < lw; ++b) {
          const int e = lists[ls[i] + g], e2 = lists[ls[w] + b];
          EXPECT_EQ(L->table[j][g * lw + b], reached(e, e2) ? M[e * N + e2] : 0.0) << i << "," << w;
        }
    }
  EXPECT_EQ(got, expect);
  arena_free(K);
}

}  // namespace
}  // namespace qv::redistribution_test
