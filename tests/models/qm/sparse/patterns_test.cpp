// Pattern builders against the same sets formed with std::set on random
// patterns (set operations with and without mirrors, tags, symmetrising,
// transposing, atom <-> domain patterns, shared columns, group unions, the
// needs of a product) and the block filters on their edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/qm/sparse/column_assembly.hpp"
#include "models/qm/sparse/exchange_schedule.hpp"
#include "models/qm/sparse/pattern_domains.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "models/qm/sparse/pattern_sets.hpp"
#include "models/qm/sparse/sparse_print.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::patterns_test {
namespace {

using ivec = std::vector<int32_t>;
using Set = std::set<std::pair<int, int>>;

// The static flag makes memm run once per process, so every test that needs the arena can call
// this first and still pass when it is run alone or in another order. The second argument is 8 *
// 2^20 = 8388608.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{8} << 20, 0);
  made = true;
}

// Compressed rows: row i holds cols[rs[i]] up to but not including cols[rs[i + 1]], so rs needs
// one element more than there are rows and rs[n] is the entry count.
struct Pattern {
  ivec cols, rs;
};

// Relies on std::set handing out pairs by row and then by column, so appending the columns already
// puts them in place. Counts go one slot to the right and are then summed: {(0,1), (2,0), (2,2)}
// with n = 4 counts to {0,1,0,2,0} and sums to {0,1,1,3,3}. Each row index must be below n, or the
// count is written past rs.
Pattern from_set(const Set& s, int n) {
  Pattern p;
  p.rs.assign(n + 1, 0);
  for (auto [i, k] : s) {
    ++p.rs[i + 1];
    p.cols.push_back(k);
  }
  for (int i = 0; i < n; ++i) p.rs[i + 1] += p.rs[i];
  return p;
}

// Reads only up to rs[n], so cols may be longer than the pattern. Duplicate entries collapse in
// the set and a wrong order is lost, which is why several tests also call sorted_rows on the same
// result.
Set to_set(const ivec& cols, const ivec& rs, int n) {
  Set s;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) s.insert({i, cols[j]});
  return s;
}

// One draw is made per pair, row by row, so a seed fixes the whole set, and changing n or m shifts
// the draws of later rows.
Set random_pairs(unsigned seed, int n, int m, double p) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Set s;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < m; ++k)
      if (u(gen) < p) s.insert({i, k});
  return s;
}

// The comparison is strict: a repeated column fails as well as a descending one. Rows with no
// entry or one entry pass.
bool sorted_rows(const ivec& cols, const ivec& rs, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = rs[i] + 1; j < rs[i + 1]; ++j)
      if (cols[j - 1] >= cols[j]) return false;
  return true;
}

TEST(QmPatterns, UnionsIntersectionsAndDifferences) {
  arena();
  const int n = 9;
  for (unsigned seed : {1u, 2u, 3u}) {
    Set a = random_pairs(seed, n, n, 0.4), b = random_pairs(seed + 10, n, n, 0.4);
    // Only row 4 of a is emptied. Row 4 of b may still have entries, so the union has to take a
    // row from one side alone and the intersection has to leave it empty.
    for (int k = 0; k < n; ++k) a.erase({4, k});  // an empty row
    const Pattern A = from_set(a, n), B = from_set(b, n);
    for (int flag : {0, 1}) {
      ivec rs(n + 1);
      // The builder is called twice: with a null output it returns the number of entries, which
      // sizes out, and the second call writes the columns.
      const int total = mi_km2(nullptr, rs.data(), A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), n, flag);
      ivec out(total);
      mi_km2(out.data(), rs.data(), A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), n, flag);
      Set e;
      // Flag 1 asks for the union and flag 0 for the intersection: entries of a pass
      // unconditionally or only when b has them too, and the rest of b is added for the union
      // alone.
      for (auto x : a)
        if (flag || b.count(x)) e.insert(x);
      if (flag) e.insert(b.begin(), b.end());
      EXPECT_EQ(to_set(out, rs, n), e);
      EXPECT_TRUE(sorted_rows(out, rs, n));
    }
    for (int mirror : {0, 1}) {
      ivec rs0(n + 1), rs1(n + 1);
      // Both outputs get room for all of a, because each result is a part of a and either one may
      // take the whole of it.
      ivec out0(a.size()), out1(a.size());
      const int t0 =
          mi_k0mm2(out0.data(), rs0.data(), A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), n, mirror);
      const int t1 =
          mi_k1mm2(out1.data(), rs1.data(), A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), n, mirror);
      // The two calls must split a without loss or overlap: mi_k0mm2 returns the entries without a
      // partner in B, mi_k1mm2 those with one.
      EXPECT_EQ(t0 + t1, static_cast<int>(a.size()));
      Set in, out;
      for (auto [i, k] : a) (b.count({i, k}) || (mirror && b.count({k, i})) ? in : out).insert({i, k});
      EXPECT_EQ(to_set(out0, rs0, n), out) << "mirror " << mirror;
      EXPECT_EQ(to_set(out1, rs1, n), in) << "mirror " << mirror;
    }
  }
  // The mirror edge: A = {(3, 1)}, B = {(1, 3)}.
  const Pattern A = from_set({{3, 1}}, 4), B = from_set({{1, 3}}, 4);
  // Columns and row starts are both null here, so only the count comes back. With mirrors (3,1)
  // finds (1,3) and nothing is left over; without them the one entry remains.
  EXPECT_EQ(mi_k0mm2(nullptr, nullptr, A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), 4, 1), 0);
  EXPECT_EQ(mi_k0mm2(nullptr, nullptr, A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), 4, 0), 1);
  EXPECT_EQ(mi_k1mm2(nullptr, nullptr, A.cols.data(), B.cols.data(), A.rs.data(), B.rs.data(), 4, 1), 1);
}

TEST(QmPatterns, TagsSymmetrisingAndTransposing) {
  arena();
  const int n = 8;
  const Set a = random_pairs(5, n, n, 0.35), b = random_pairs(6, n, n, 0.5);
  const Pattern A = from_set(a, n), B = from_set(b, n);
  ivec tB(B.cols.size());
  // Tags start at 100, so a tag can be confused neither with a plain entry index nor with the -1
  // that stands for no match.
  for (size_t j = 0; j < tB.size(); ++j) tB[j] = 100 + static_cast<int>(j);
  ivec tags(A.cols.size());
  mi_pkm2(tags.data(), A.cols.data(), A.rs.data(), tB.data(), B.cols.data(), B.rs.data(), n);
  // The reference lookup scans row i of B and gives -1 when the entry is missing, which is also
  // what mi_pkm2 and mi_kpcc must store for it.
  auto tag_of = [&](int i, int k) {
    for (int j = B.rs[i]; j < B.rs[i + 1]; ++j)
      if (B.cols[j] == k) return tB[j];
    return -1;
  };
  for (int i = 0; i < n; ++i)
    for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) EXPECT_EQ(tags[j], tag_of(i, A.cols[j]));
  // The map reverses the indices, so entry (i, k) of A takes the tag of (7 - i, 7 - k) in B. For
  // example (0, 2) looks up (7, 5).
  const ivec map = {7, 6, 5, 4, 3, 2, 1, 0};
  mi_kpcc(tags.data(), A.cols.data(), A.rs.data(), tB.data(), B.cols.data(), B.rs.data(), map.data(), n, n);
  for (int i = 0; i < n; ++i)
    for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) EXPECT_EQ(tags[j], tag_of(map[i], map[A.cols[j]]));
  // Symmetrised, full and lower.
  for (int full : {1, 0}) {
    // mi_ku works in place and can double the entry count, since each off-diagonal pair may gain a
    // mirror, so cols needs the extra room before the call. The additional element keeps the
    // buffer from being empty.
    ivec cols(2 * A.cols.size() + 1), rs = A.rs;
    std::copy(A.cols.begin(), A.cols.end(), cols.begin());
    mi_ku(cols.data(), rs.data(), n, full);
    Set e;
    for (auto [i, k] : a) {
      // In the lower form each pair ends up once, below or on the diagonal: (1, 4) is stored as
      // (4, 1), and a diagonal entry meets both conditions but is one element of the set.
      if (full || k <= i) e.insert({i, k});
      if (full || i <= k) e.insert({k, i});
    }
    EXPECT_EQ(to_set(cols, rs, n), e) << "full " << full;
    EXPECT_TRUE(sorted_rows(cols, rs, n));
  }
  {
    // The lone entry (0, 1) must grow to two, hence the spare second column. In the lower case it
    // leaves row 0 and becomes (1, 0), so the row starts change from {0, 1, 1} to {0, 0, 1}.
    ivec cols = {1, 0}, rs = {0, 1, 1};
    mi_ku(cols.data(), rs.data(), 2, 1);
    EXPECT_EQ(to_set(cols, rs, 2), (Set{{0, 1}, {1, 0}}));
    cols = {1};
    rs = {0, 1, 1};
    mi_ku(cols.data(), rs.data(), 2, 0);
    EXPECT_EQ(rs, (ivec{0, 0, 1}));
    EXPECT_EQ(cols[0], 0);
  }
  // Transposed with tags: the tag of (i, k) follows to (k, i).
  ivec cols = A.cols, rs = A.rs, t(A.cols.size());
  // The tag spells out its own entry as 1000 * column + row. After the transpose, entry (2, 5)
  // sits in row 5 with column 2 and must still carry 5002, which shows that tags moved together
  // with their columns.
  for (size_t j = 0; j < t.size(); ++j) t[j] = 1000 * A.cols[j];
  for (int i = 0; i < n; ++i)
    for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) t[j] += i;
  mi_kvt(cols.data(), t.data(), rs.data(), n);
  Set e;
  for (auto [i, k] : a) e.insert({k, i});
  EXPECT_EQ(to_set(cols, rs, n), e);
  for (int c = 0; c < n; ++c)
    for (int j = rs[c]; j < rs[c + 1]; ++j) EXPECT_EQ(t[j], 1000 * c + cols[j]);
  // Row and column tags, appending and sorting.
  const ivec row_tag = {9, 8, 7, 6, 5, 4, 3, 2};
  // The two calls differ in the index they look up: mi_pm1 gives each entry the tag of its row,
  // mi_p1m the tag of its column.
  mi_pm1(tags.data(), A.rs.data(), row_tag.data(), n);
  mi_p1m(t.data(), A.cols.data(), A.rs.data(), row_tag.data(), n);
  for (int i = 0; i < n; ++i)
    for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) {
      EXPECT_EQ(tags[j], row_tag[i]);
      EXPECT_EQ(t[j], row_tag[A.cols[j]]);
    }
  ivec both(A.cols.size() + B.cols.size()), cursor(n), start(n + 1, 0);
  // Each row is given room for its A and B entries together, since appending does not merge. The
  // same column may therefore stand twice in a row, and std::is_sorted below accepts equal
  // neighbours.
  for (int i = 0; i < n; ++i) start[i + 1] = start[i] + (A.rs[i + 1] - A.rs[i]) + (B.rs[i + 1] - B.rs[i]);
  // The cursors are a separate copy because both appends work through them, while start must keep
  // the true row starts for the sort and the checks.
  std::copy(start.begin(), start.end() - 1, cursor.begin());
  mi_kadd(both.data(), cursor.data(), B.cols.data(), B.rs.data(), n);
  mi_kadd(both.data(), cursor.data(), A.cols.data(), A.rs.data(), n);
  mi_kord(both.data(), start.data(), n);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(std::is_sorted(both.begin() + start[i], both.begin() + start[i + 1]));
}

TEST(QmPatterns, AtomsAndDomains) {
  arena();
  // Eight atoms in three domains, listed out of order.
  const int na = 8, nd = 3;
  const ivec atoms = {2, 0, 5, 1, 7, 3, 4, 6}, ds = {0, 3, 5, 8}, off = {0, 1, 5, 6, 10, 11, 12, 16, 17};
  ivec domain(na);
  for (int d = 0; d < nd; ++d)
    for (int p = ds[d]; p < ds[d + 1]; ++p) domain[atoms[p]] = d;
  ivec ao(na), dof(nd + 1);
  mi_nrc(ao.data(), dof.data(), off.data(), atoms.data(), ds.data(), na, nd);
  // The domains hold atoms {2, 0, 5}, {1, 7} and {3, 4, 6}. Their function counts are 1+1+1 = 3,
  // 4+1 = 5 and 4+1+4 = 9, which sum to the offsets 3, 8 and 17.
  EXPECT_EQ(dof, (ivec{0, 3, 8, 17}));
  // An atom's offset counts from the start of its own domain, in list order. Atom 7 follows atom 1
  // with its 4 functions and gets 4; atom 6 follows atoms 3 and 4 and gets 4 + 1 = 5.
  EXPECT_EQ(ao[2], 0);
  EXPECT_EQ(ao[0], 1);
  EXPECT_EQ(ao[5], 2);
  EXPECT_EQ(ao[7], 4);
  EXPECT_EQ(ao[6], 5);
  const Set a = random_pairs(9, na, na, 0.25);
  const Pattern A = from_set(a, na);
  ivec drs(nd + 1);
  const int t =
      mi_kccrr(nullptr, drs.data(), A.cols.data(), A.rs.data(), atoms.data(), ds.data(), domain.data(), na, nd);
  ivec dcols(t);
  mi_kccrr(dcols.data(), drs.data(), A.cols.data(), A.rs.data(), atoms.data(), ds.data(), domain.data(), na, nd);
  EXPECT_EQ(drs[nd], t);
  // One atom pair is enough to set the whole domain pair. Going back to atoms below therefore
  // gives every atom pair of that domain pair, generally more than a started with.
  Set de;
  for (auto [i, k] : a) de.insert({domain[i], domain[k]});
  EXPECT_EQ(to_set(dcols, drs, nd), de);
  for (int full : {0, 1}) {
    ivec rs(na + 1);
    const int ta =
        mi_krrcc(nullptr, rs.data(), dcols.data(), drs.data(), atoms.data(), ds.data(), domain.data(), na, nd, full);
    ivec cols(ta);
    mi_krrcc(cols.data(), rs.data(), dcols.data(), drs.data(), atoms.data(), ds.data(), domain.data(), na, nd, full);
    Set e;
    // With full 0 the j <= i cut applies only inside a domain paired with itself. Pairs of two
    // different domains keep all their atom pairs, even those above the diagonal.
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < na; ++j)
        if (de.count({domain[i], domain[j]}) && (full || domain[i] != domain[j] || j <= i)) e.insert({i, j});
    EXPECT_EQ(to_set(cols, rs, na), e) << "full " << full;
    EXPECT_TRUE(sorted_rows(cols, rs, na));
  }
  // Orbital lists to atom lists over the atom offsets.
  const ivec lists = {4, 0, 3, 16, 16, 5}, ls = {0, 3, 3, 6};
  ivec out(6), os(4);
  // Each list comes back as ascending atoms without repeats. Functions 4, 0, 3 lie in atoms 1, 0,
  // 1 and give {0, 1}; the empty list stays empty; 16, 16, 5 lie in atoms 7, 7, 2 and give {2, 7}.
  mi_nrcm(out.data(), os.data(), lists.data(), ls.data(), off.data(), na, 3);
  EXPECT_EQ(os, (ivec{0, 2, 2, 4}));
  EXPECT_EQ(ivec(out.begin(), out.begin() + 4), (ivec{0, 1, 2, 7}));
}

TEST(QmPatterns, SharedColumnsGroupUnionsAndProductNeeds) {
  arena();
  const int n = 7;
  const Set a = random_pairs(21, n, 6, 0.3), b = random_pairs(22, 5, 6, 0.4);
  const Pattern A = from_set(a, n), B = from_set(b, 5);
  // A row can pair with each of the 5 rows of B at most once, so n * 5 columns are enough and no
  // counting call is made.
  ivec rs(n + 1), cols(n * 5);
  mi_kmcr(cols.data(), rs.data(), A.cols.data(), A.rs.data(), B.cols.data(), B.rs.data(), 6, 5, n);
  Set e;
  // Entry (i, r) exists when row i of A and row r of B share at least one column. Several shared
  // columns still make one entry.
  for (auto [i, c] : a)
    for (auto [r, c2] : b)
      if (c == c2) e.insert({i, r});
  EXPECT_EQ(to_set(cols, rs, n), e);
  const ivec group = {2, 0, 2, 1, 0, 2, 2};
  ivec gs(4), gc(A.cols.size());
  // Rows of the same group are merged: group 0 takes rows 1 and 4, group 1 row 3, and group 2 rows
  // 0, 2, 5 and 6. A column present in several of them appears once.
  mi_krcp(gc.data(), gs.data(), A.cols.data(), A.rs.data(), group.data(), 0, n, 3);
  Set ge;
  for (auto [i, c] : a) ge.insert({group[i], c});
  EXPECT_EQ(to_set(gc, gs, 3), ge);
  // C = L R: an entry of L or R is kept when it reaches an entry of C.
  const Set l = random_pairs(23, n, n, 0.3), r = random_pairs(24, n, n, 0.3), c = random_pairs(25, n, n, 0.2);
  const Pattern L = from_set(l, n), R = from_set(r, n), C = from_set(c, n);
  ivec Lt(L.cols.size()), Rt(R.cols.size());
  // Tags are multiples of the source index, 7 for L and 5 for R, so dividing a returned tag
  // recovers the source entry, whose column is then compared with the kept one.
  for (size_t j = 0; j < Lt.size(); ++j) Lt[j] = 7 * static_cast<int>(j);
  for (size_t j = 0; j < Rt.size(); ++j) Rt[j] = 5 * static_cast<int>(j);
  int32_t *kRc, *kLc, *kRt, *kLt, *kRrs, *kLrs;
  int32_t* block = mi_imulmm(&kRc, &kLc, &kRt, &kLt, &kRrs, &kLrs, R.cols.data(), L.cols.data(), Rt.data(), Lt.data(),
                             R.rs.data(), L.rs.data(), C.cols.data(), C.rs.data(), n);
  Set eL, eR;
  // The reference tries every path i -> m -> j through L and R, and both entries on the path are
  // kept only if (i, j) is in C. An entry may serve several paths and is still kept once.
  for (auto [i, m] : l)
    for (auto [m2, j] : r)
      if (m == m2 && c.count({i, j})) {
        eL.insert({i, m});
        eR.insert({m, j});
      }
  const ivec kL(kLc, kLc + kLrs[n]), kR(kRc, kRc + kRrs[n]);
  EXPECT_EQ(to_set(kL, ivec(kLrs, kLrs + n + 1), n), eL);
  EXPECT_EQ(to_set(kR, ivec(kRrs, kRrs + n + 1), n), eR);
  for (int i = 0; i < n; ++i)
    for (int j = kLrs[i]; j < kLrs[i + 1]; ++j) EXPECT_EQ(L.cols[kLt[j] / 7], kLc[j]);
  for (int j = 0; j < kRrs[n]; ++j) EXPECT_EQ(R.cols[kRt[j] / 5], kRc[j]);
  // The block is released last because the tag lists are still read through the returned pointers
  // in the loops above.
  arena_free(block);
}

TEST(QmPatterns, BlockFiltersAtTheThreshold) {
  arena();
  // Two atoms of 1 and 2 functions, entries (0,0) (0,1) (1,0) (1,1).
  const ivec off = {0, 1, 3}, rs0 = {0, 2, 4}, cols0 = {0, 1, 0, 1};
  // (0,1) is 1 x 2: {0.3, 0.4}, row norm 0.5; (1,0) is 2 x 1: {0.5, -0.2}.
  std::vector<double> data = {9.0, 0.3, 0.4, 0.5, -0.2, 1, 2, 3, 4};
  // The blocks lie back to back with 1, 2, 2 and 4 values, so they start at 0, 1, 3 and 5. The
  // pointers refer into d, which must outlive the table and keep its size.
  auto table = [&](std::vector<double>& d) {
    return std::vector<double*>{d.data(), d.data() + 1, d.data() + 3, d.data() + 5};
  };
  struct Row {
    int measure;
    double threshold;
    int kept_entries;  // the diagonal entries always stay
  };
  // A block equal to the threshold is dropped. At 0.5, measure 1 sees a largest row norm of 0.5 in
  // both off-diagonal blocks and drops both; measure 2 sees 0.5 and sqrt(0.25 + 0.04) = 0.54 and
  // keeps (1,0); measure 0 sees the largest elements 0.4 and 0.5 and drops both, while 0.45 lets
  // (1,0) stay.
  for (const Row& row : {Row{1, 0.5, 2}, Row{1, 0.49, 4}, Row{2, 0.5, 3}, Row{0, 0.5, 2}, Row{0, 0.45, 3},
                        Row{1, -1.0, 4}, Row{2, -1.0, 4}, Row{0, -1.0, 4}}) {
    std::vector<double> d = data;
    auto t = table(d);
    ivec cols(4), rs(3);
    std::vector<double> out(9);
    std::vector<double*> ot(4);
    // Only the first output pointer is set before the call, at a buffer of 9 values, the size of
    // all four blocks together.
    ot[0] = out.data();
    const int kept = mi_kmz(ot.data(), t.data(), off.data(), off.data(), cols.data(), cols0.data(), row.threshold,
                            rs.data(), rs0.data(), 0, 2, row.measure);
    EXPECT_EQ(rs[2], row.kept_entries) << row.measure << " " << row.threshold;
    int expect = 0;
    // The return value counts matrix elements, not blocks: width times 1 for entries in row 0 and
    // width times 2 in row 1. Keeping everything gives 1 + 2 + 2 + 4 = 9; dropping only (0,1)
    // gives 7.
    for (int j = 0; j < rs[2]; ++j) expect += (off[cols[j] + 1] - off[cols[j]]) * (j < rs[1] ? 1 : 2);
    EXPECT_EQ(kept, expect);
  }
  // In place, the same as out of place; NaN never drops.
  {
    std::vector<double> d = data;
    d[1] = std::nan("");
    auto t = table(d);
    ivec cols = cols0, rs = rs0;
    mi_kmz(t.data(), t.data(), off.data(), off.data(), cols.data(), cols.data(), 10.0, rs.data(), rs.data(), 0, 2, 0);
    // Threshold 10 removes just (1,0): the diagonal blocks stay regardless and (0,1) is held by
    // its NaN. Block (1,1) then closes the gap, so slot 2 holds column 1 and points at the value
    // 1.0.
    EXPECT_EQ(rs, (ivec{0, 2, 3}));
    EXPECT_EQ(cols[2], 1);
    EXPECT_EQ(t[2][0], 1.0);
  }
  // mi_amz, element measure: an element equal to the threshold stays.
  std::vector<double> d = data;
  auto t = table(d);
  mi_amz(t.data(), off.data(), off.data(), cols0.data(), rs0.data(), 0, 0.4, 2, 0);
  EXPECT_EQ(d, (std::vector<double>{9.0, 0.0, 0.4, 0.5, 0.0, 1, 2, 3, 4}));
  // This call works on what the first one left. Block (0,1) is now {0, 0.4} with norm 0.4, below
  // 0.45, and is zeroed whole; (1,0) is {0.5, 0} with norm 0.5 and stays. The pattern itself does
  // not change, only the values.
  mi_amz(t.data(), off.data(), off.data(), cols0.data(), rs0.data(), 1, 0.45, 2, 1);
  EXPECT_EQ(d, (std::vector<double>{9.0, 0.0, 0.0, 0.5, 0.0, 1, 2, 3, 4}));
  // A negative threshold keeps every block whole, whatever the measure
  // (blocks of norm below 1 would go if it were squared).
  for (const int measure : {0, 1, 2}) {
    std::vector<double> e = data;
    auto te = table(e);
    mi_amz(te.data(), off.data(), off.data(), cols0.data(), rs0.data(), 1, -1.0, 2, measure);
    EXPECT_EQ(e, data) << measure;
  }
}

TEST(QmPatterns, BlocksAssembledFromColumns) {
  // Rows of 2 and 1 functions; target columns of 3, 2 and 2 functions.
  // Target row 0: blocks (0,0) (0,2); row 1: block (0,1) .. (1,1).
  const ivec ro = {0, 2, 3}, co = {0, 3, 5, 7}, trs = {0, 2, 3}, tcols = {0, 2, 1};
  // Map rows: 0 -> {(2,0), (0,2)}, 1 -> {(1,0)}, 2 -> {(1,1), (0,1)}; pairs (g, c).
  const ivec mrs = {0, 2, 3, 5}, cmap = {2, 0, 0, 2, 1, 0, 1, 1, 0, 1};
  // Source row 0: entries of map rows 0 and 1 (2 x 2 and 2 x 1); row 1: map row 2 (1 x 2).
  const ivec srs = {0, 2, 3}, srows = {0, 1, 2};
  std::vector<double> s0 = {1, 2, 3, 4}, s1 = {5, 6}, s2 = {7, 8};
  std::vector<double*> S = {s0.data(), s1.data(), s2.data()};
  // The targets are filled with -9 so that the zeros expected below show that columns without a
  // source are cleared and not left as they were.
  std::vector<double> t00(6, -9.0), t02(4, -9.0), t11(2, -9.0);
  std::vector<double*> T = {t00.data(), t02.data(), t11.data()};
  mi_amcr(T.data(), S.data(), co.data(), mrs.data(), ro.data(), cmap.data(), tcols.data(), trs.data(), srows.data(),
          srs.data(), nullptr, 3, 2);
  // Block (0,0), 2 x 3: column 2 <- source 0 column 0, column 1 <- source 1.
  EXPECT_EQ(t00, (std::vector<double>{0, 5, 1, 0, 6, 3}));
  // Block (0,2), 2 x 2: column 0 <- source 0 column 1.
  EXPECT_EQ(t02, (std::vector<double>{2, 0, 4, 0}));
  // Block (1,1), 1 x 2: column 1 <- 7, column 0 <- 8.
  EXPECT_EQ(t11, (std::vector<double>{8, 7}));
  // A pair naming a block the target row lacks.
  const ivec bad = {2, 0, 0, 1, 1, 0, 1, 1, 0, 1};
  // Only the second pair differs from cmap: it names block 1 in place of block 2. Target row 0 has
  // blocks 0 and 2 only, so the search for (0,1) fails.
  QV_EXPECT_STOP(mi_amcr(T.data(), S.data(), co.data(), mrs.data(), ro.data(), bad.data(), tcols.data(), trs.data(),
                         srows.data(), srs.data(), nullptr, 3, 2),
                 "mi_amcr: block \\(0,1\\) not in the target row");
}

// Storage words an operation does not take are refused before any work:
// the pair form in a product, a transposed or pair-form product result.
TEST(QmPatterns, StorageWordsOutsideAnOperationAreRefused) {
  // The pointers are null in each of these calls, so the storage word has to be checked before
  // anything is read through them.
  QV_EXPECT_STOP(mi_mulmma(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, -1, 0, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 8, 1, 1, 0),
                 "mi_mulmma: storage word 8 not available");
  QV_EXPECT_STOP(mi_mulmmo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1, 1, -1),
                 "mi_mulmmo: storage word -1 not available");
  QV_EXPECT_STOP(mi_addmma(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, -1, nullptr, nullptr, nullptr, nullptr,
                           nullptr, 0, 0, 8, 1, 8, 0),
                 "mi_addmma: storage word 8 not available");
  QV_EXPECT_STOP(mi_movmma(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1),
                 "mi_movmma: storage word -1 not available");
}

// Symmetric neighbour pattern over n atoms (each atom in its own row).
Set symmetric_pairs(unsigned seed, int n, double p) {
  Set s = random_pairs(seed, n, n, p);
  Set out;
  for (auto [i, k] : s) {
    // Both orders go in because mi_p2m needs the mirror of each entry it assigns and stops when
    // one is missing.
    out.insert({i, k});
    out.insert({k, i});
  }
  for (int i = 0; i < n; ++i) out.insert({i, i});
  return out;
}

TEST(QmPatterns, EveryPairHasOneOwnerOverAllProcesses) {
  arena();
  const int n = 12;
  const Pattern A = from_set(symmetric_pairs(41, n, 0.3), n);
  for (int nproc : {1, 2, 3, 5}) {
    ivec owner(n);
    // 7 has no common factor with 2, 3 or 5, so the owners cycle through all processes and none is
    // left without atoms. For 5 processes the cycle is 3, 0, 2, 4, 1.
    for (int a = 0; a < n; ++a) owner[a] = (a * 7 + 3) % nproc;
    // Alternating division of the lower triangle: each lower pair on exactly one
    // of its two owners.
    std::vector<int> times(A.cols.size(), 0);
    // One counter per entry serves both rules: the alternating division adds 1 and the parity rule
    // adds 100. After all processes a lower or diagonal entry must read 101 and an upper one 100,
    // so a lost or doubled entry shows up together with the rule at fault.
    for (int p = 0; p < nproc; ++p) {
      ivec rs(n + 1), cols(A.cols.size());
      mi_krrp(cols.data(), rs.data(), A.cols.data(), A.rs.data(), owner.data(), n, nproc, p, 0);
      for (auto [i, k] : to_set(cols, rs, n)) {
        EXPECT_LE(k, i);
        EXPECT_TRUE(owner[i] == p || owner[k] == p);
        for (int j = A.rs[i]; j < A.rs[i + 1]; ++j)
          if (A.cols[j] == k) ++times[j];
      }
      // Parity rule: the same property over all entries.
      ivec pc = A.cols, prs = A.rs;
      mi_kmpp1(pc.data(), prs.data(), owner.data(), nullptr, n, p);
      for (auto [i, k] : to_set(pc, prs, n)) {
        for (int j = A.rs[i]; j < A.rs[i + 1]; ++j)
          if (A.cols[j] == k) times[j] += 100;
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) EXPECT_EQ(times[j], A.cols[j] <= i ? 101 : 100) << nproc;
    // Owner of every entry: symmetric, one of the two row owners.
    ivec eo(A.cols.size());
    mi_p2m(eo.data(), A.cols.data(), A.rs.data(), owner.data(), nproc, n);
    for (int i = 0; i < n; ++i)
      for (int j = A.rs[i]; j < A.rs[i + 1]; ++j) {
        const int k = A.cols[j];
        EXPECT_TRUE(eo[j] == owner[i] || eo[j] == owner[k]);
        // The loop finds the mirror (k, i) in row k and compares owners, so that both halves of a
        // pair are placed on the same process.
        for (int q = A.rs[k]; q < A.rs[k + 1]; ++q)
          if (A.cols[q] == i) {
            EXPECT_EQ(eo[q], eo[j]);
          }
      }
  }
  // Two processes sharing three pairs: higher, lower, higher.
  const Pattern B = from_set({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {0, 1}, {1, 2}, {2, 3}}, 4);
  const ivec owner = {0, 1, 0, 1};
  ivec eo(B.cols.size());
  mi_p2m(eo.data(), B.cols.data(), B.rs.data(), owner.data(), 2, 4);
  ivec rs(5), cols(10);
  // Process 1 must come out with the same off-diagonal pairs that mi_p2m assigns to it, (1,0) and
  // (3,2), plus its own diagonal entries. Pair (2,1) falls to process 0.
  mi_krrp(cols.data(), rs.data(), B.cols.data(), B.rs.data(), owner.data(), 4, 2, 1, 0);
  const Set on1 = to_set(cols, rs, 4);
  auto owner_of = [&](int i, int k) {
    for (int j = B.rs[i]; j < B.rs[i + 1]; ++j)
      if (B.cols[j] == k) return eo[j];
    return -1;
  };
  EXPECT_EQ(owner_of(1, 0), 1);
  EXPECT_EQ(owner_of(2, 1), 0);
  EXPECT_EQ(owner_of(3, 2), 1);
  EXPECT_EQ(on1, (Set{{1, 0}, {1, 1}, {3, 2}, {3, 3}}));
  // Parity edge: atom 2 on 0, atoms 4 and 5 on 1.
  const ivec own6 = {0, 0, 0, 0, 1, 1};
  // Pair (2, 5) has the odd sum 7 and goes to the process of atom 5; (2, 4) has the even sum 6 and
  // stays with that of atom 2. Both processes are run, so exactly one of them may keep the entry.
  for (auto [pair, holder] : {std::pair{std::pair{2, 5}, 1}, std::pair{std::pair{2, 4}, 0}})
    for (int p : {0, 1}) {
      Set one{pair};
      Pattern P = from_set(one, 6);
      mi_kmpp1(P.cols.data(), P.rs.data(), own6.data(), nullptr, 6, p);
      EXPECT_EQ(P.rs[6], p == holder ? 1 : 0);
    }
  // Asymmetric pattern: the missing mirror is named.
  const Pattern C = from_set({{0, 1}, {1, 1}}, 2);
  ivec ec(2);
  QV_EXPECT_STOP(mi_p2m(ec.data(), C.cols.data(), C.rs.data(), owner.data(), 2, 2), "i,j=1,0");
}

TEST(QmPatterns, NeedsAndSplitsPerProcess) {
  arena();
  const int n = 9, nproc = 3;
  const Set a = random_pairs(43, n, n, 0.3);
  const Pattern A = from_set(a, n);
  // Holders: process p holds atoms p, p + 3 and atom 8 is held by all.
  const ivec holders = {0, 3, 6, 8, 1, 4, 7, 8, 2, 5, 8}, hstart = {0, 4, 8, 11};
  auto holds = [&](int p, int atom) {
    for (int q = hstart[p]; q < hstart[p + 1]; ++q)
      if (holders[q] == atom) return true;
    return false;
  };
  // Every process has its own n + 1 row starts, one set after another, each counting from 0.
  // Process 1 begins at per[10], and the last element of a set is that process's entry count.
  ivec per(nproc * (n + 1));
  mi_kmnp(nullptr, per.data(), A.cols.data(), A.rs.data(), holders.data(), hstart.data(), n, nproc);
  int total = 0;
  for (int p = 0; p < nproc; ++p) total += per[p * (n + 1) + n];
  ivec out(total);
  mi_kmnp(out.data(), per.data(), A.cols.data(), A.rs.data(), holders.data(), hstart.data(), n, nproc);
  // The columns of the processes follow each other in out, so base advances by each count. An
  // entry can appear for several processes, which is why total may exceed the size of A.
  int base = 0;
  for (int p = 0; p < nproc; ++p) {
    Set e;
    for (auto [i, k] : a)
      if (holds(p, i) || holds(p, k)) e.insert({i, k});
    ivec rs(per.begin() + p * (n + 1), per.begin() + (p + 1) * (n + 1));
    ivec cols(out.begin() + base, out.begin() + base + rs[n]);
    EXPECT_EQ(to_set(cols, rs, n), e) << p;
    base += rs[n];
  }
  // Split by owner tag, -1 dropped.
  ivec tag(A.cols.size());
  // The tags cycle through -1, 0, 1, 2, so about a quarter of the entries belong to nobody and
  // must vanish from the split.
  for (size_t j = 0; j < tag.size(); ++j) tag[j] = static_cast<int>(j % 4) - 1;
  ivec split(A.cols.size()), ls(nproc);
  // The return value is the distance between the row starts of two processes in per. The columns
  // of process p begin at ls[p], and its row starts count from there.
  EXPECT_EQ(mi_ipmm(split.data(), per.data(), ls.data(), A.cols.data(), tag.data(), A.rs.data(), n, nproc), n + 1);
  for (int p = 0; p < nproc; ++p) {
    Set e;
    for (int i = 0; i < n; ++i)
      for (int j = A.rs[i]; j < A.rs[i + 1]; ++j)
        if (tag[j] == p) e.insert({i, A.cols[j]});
    ivec rs(per.begin() + p * (n + 1), per.begin() + (p + 1) * (n + 1));
    EXPECT_EQ(to_set(ivec(split.begin() + ls[p], split.end()), rs, n), e) << p;
  }
}

// The walk of a schedule played out: a pair talks when each is the other's
// next partner; every scheduled pair must be met, none left waiting.
bool walk_finishes(const ivec& schedule, int N) {
  // at[p] is the position of process p in its schedule row, and next gives -1 once that row is
  // used up or its end mark is reached. The walk repeats passes until one brings no meeting; each
  // meeting advances two positions, so it must end.
  ivec at(N, 0);
  auto next = [&](int p) { return at[p] < N ? schedule[p * N + at[p]] : -1; };
  for (bool moved = true; moved;) {
    moved = false;
    for (int p = 0; p < N; ++p) {
      const int q = next(p);
      // A meeting needs agreement from both sides. Testing q > p takes each pair from its lower
      // member only, and also skips the -1 of a finished process.
      if (q > p && next(q) == p) {
        ++at[p];
        ++at[q];
        moved = true;
      }
    }
  }
  // Anyone still naming a partner here waits for a process that never turns to it, which is a
  // deadlock.
  for (int p = 0; p < N; ++p)
    if (next(p) != -1) return false;
  return true;
}

TEST(QmExchangeSchedule, HeaviestFirstEveryPairOnceNoDeadlock) {
  // A single process has no partner: its traffic with itself is ignored and the 7 must be
  // overwritten by the end mark.
  ivec one(1, 7);
  mi_ppord(one.data(), ivec{5}.data(), 1);
  EXPECT_EQ(one[0], -1);
  ivec four(16);
  ivec traffic(16, 0);
  mi_ppord(four.data(), traffic.data(), 4);
  EXPECT_EQ(four, ivec(16, -1));
  traffic[0 * 4 + 1] = 5;
  traffic[3 * 4 + 2] = 5;  // one way only
  traffic[0 * 4 + 2] = 4;
  traffic[2 * 4 + 0] = 5;
  // The traffic of a pair is the sum of both directions: 0-2 has 4 + 5 = 9 and comes first, while
  // 0-1 and 2-3 have 5 each. So 0 meets 2 and then 1, and 2 meets 0 and then 3. Unused places hold
  // -1.
  mi_ppord(four.data(), traffic.data(), 4);
  EXPECT_EQ(four, (ivec{2, 1, -1, -1, 0, -1, -1, -1, 0, 3, -1, -1, 2, -1, -1, -1}));
  std::mt19937 gen(47);
  for (int N = 2; N <= 8; ++N)
    for (int round = 0; round < 20; ++round) {
      ivec t(N * N), s(N * N);
      // About half the values are zero, so many pairs have traffic one way or not at all. The
      // diagonal is random too and must not lead to a process meeting itself.
      for (int& x : t) x = gen() % 3 == 0 ? 0 : static_cast<int>(gen() % 4);
      mi_ppord(s.data(), t.data(), N);
      for (int p = 0; p < N; ++p)
        for (int q = 0; q < N; ++q) {
          if (q == p) continue;
          const int met = static_cast<int>(std::count(s.begin() + p * N, s.begin() + (p + 1) * N, q));
          EXPECT_EQ(met, t[p * N + q] + t[q * N + p] > 0 ? 1 : 0) << N << " " << p << " " << q;
        }
      EXPECT_TRUE(walk_finishes(s, N)) << N;
    }
}

TEST(QmExchangeSchedule, RunCodedListsRoundTrip) {
  for (const Set& s : {Set{}, Set{{0, 1}}, Set{{2, 0}, {2, 3}, {5, 5}}, Set{{0, 0}, {1, 1}, {6, 2}}}) {
    const Pattern P = from_set(s, 7);
    ivec list(mi_run_length(P.rs.data(), 7));
    mi_run_code(list.data(), P.cols.data(), P.rs.data(), 7);
    // The -1 filling makes sure that all eight row starts are written, including those of empty
    // rows before, between and after the used ones.
    ivec rs(8, -1);
    mi_run_starts(rs.data(), list.data(), 7);
    EXPECT_EQ(rs, P.rs);
    // The columns come last in the list, behind 2 + 2 * list[0] other words, and are stored
    // unchanged.
    EXPECT_EQ(ivec(list.begin() + 2 + 2 * list[0], list.end()), P.cols);
  }
}

TEST(QmSparsePrint, ListsMapsPicturesAndHistograms) {
  arena();
  const ivec cols = {0, 2, -1, 3}, rs = {0, 2, 2, 4};
  // GoogleTest allows one stdout capture at a time, so each must be fetched before the next
  // begins.
  testing::internal::CaptureStdout();
  // Printed rows and columns count from 1, and the empty row is left out here, whereas mi_print2
  // below still prints its number and shows the tag -1 as a dash.
  mi_print1(ivec{0, 2, 1}.data(), ivec{0, 2, 2, 3}.data(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "   1 :   1   3\n   3 :   2\n");
  testing::internal::CaptureStdout();
  mi_print2(ivec{0, 2, 1}.data(), ivec{4, -1, 0}.data(), ivec{0, 2, 2, 3}.data(), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "   1 :   1:4   3:-\n   2 :\n   3 :   2:0\n");
  testing::internal::CaptureStdout();
  // The picture is three columns wide. Row 2 has only the columns -1 and 3, which fall outside it
  // and turn the left and right borders into < and >.
  mi_print(cols.data(), rs.data(), 3, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "|* *|\n|   |\n<   >\n");
  testing::internal::CaptureStdout();
  mi_n_print(ivec{0, 9, 18, 27}.data(), 3, 2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 9   3\n");
  testing::internal::CaptureStdout();
  mi_nom_print(ivec{0, 2, 4, 5}.data(), ivec{1, 1, 0}.data(), ivec{0, 3, 6, 7}.data(), 3, 1, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 0 1  1\n2 1 3  2\n");
  testing::internal::CaptureStdout();
  // Rows and columns are drawn in the list order 2, 0, 1. Entry (2,2) therefore lands in the first
  // place, (0,1) in the second row and third column, and (1,0) in the third row and second column.
  mi_krrc_print(ivec{1, 0, 2}.data(), ivec{0, 1, 2, 3}.data(), ivec{2, 0, 1}.data(), ivec{0, 3}.data(), 3, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "+---+\n|#  |\n|  #|\n| # |\n+---+\n");
  // A matrix without entries: separators and blanks.
  double* none[1] = {nullptr};
  testing::internal::CaptureStdout();
  mi_ann_print(none, ivec{0, 1, 2}.data(), ivec{0, 1, 2}.data(), ivec{0}.data(), ivec{0, 0, 0}.data(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "+--------+--------+\n|        |        |\n+--------+--------+\n|        |        |\n"
            "+--------+--------+\n");
  // The run-coded form prints as the plain one.
  const Pattern P = from_set({{0, 1}, {2, 0}, {2, 2}}, 4);
  ivec list(mi_run_length(P.rs.data(), 4));
  mi_run_code(list.data(), P.cols.data(), P.rs.data(), 4);
  testing::internal::CaptureStdout();
  mi_print1i(list.data());
  const std::string a = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  mi_print1(P.cols.data(), P.rs.data(), 4);
  EXPECT_EQ(a, testing::internal::GetCapturedStdout());
}

}  // namespace
}  // namespace qv::patterns_test
