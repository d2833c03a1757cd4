// Index searches and list builders: every routine against a brute-force
// loop written here on random inputs drawn from small value sets (so ties and
// repeats are frequent), on empty and one-element inputs, and on the
// hand-computed cases.
#include "numlib/numerics/index_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using ivec = std::vector<int32_t>;

using qv_test::kNaN;
// Length -1 checks that a negative count acts as an empty input, and 33 is far more than the
// number of distinct values drawn, which forces repeats.
constexpr int kListLengths[] = {-1, 0, 1, 2, 3, 8, 33};

// The values are the multiples of 0.5 from -1.5 to 1.5. These are exact in binary, so the checks
// below may compare them with ==.
std::vector<double> random_values(std::mt19937& gen, int n) {
  std::vector<double> v(n > 0 ? n : 0);
  for (auto& x : v) x = static_cast<double>(static_cast<int>(gen() % 7) - 3) * 0.5;  // ties of value and of |value|
  return v;
}

ivec random_entries(std::mt19937& gen, int n, int lo, int hi) {
  ivec a(n > 0 ? n : 0);
  // The remainder is taken unsigned and lo is added afterwards, so a negative lo works: lo = -2,
  // hi = 2 maps the remainders 0 .. 4 to -2 .. 2. Both ends can occur.
  for (auto& x : a) x = lo + static_cast<int32_t>(gen() % static_cast<uint32_t>(hi - lo + 1));
  return a;
}

// An offset-indexed list of n rows with entries in [0, m): rows of 0 .. 4
// entries, sorted and distinct when sorted is set.
struct List {
  ivec off, list;
};

List random_list(std::mt19937& gen, int n, int m, bool sorted) {
  List L;
  // The leading 0 is stored before any row, so a list without rows still has one valid offset.
  L.off.assign(1, 0);
  for (int i = 0; i < n; ++i) {
    ivec row = random_entries(gen, static_cast<int>(gen() % 5), 0, m - 1);
    // Removing repeats can leave fewer entries than were drawn, which is why the offset is taken
    // from the list size after the row has been appended.
    if (sorted) {
      std::sort(row.begin(), row.end());
      row.erase(std::unique(row.begin(), row.end()), row.end());
    }
    L.list.insert(L.list.end(), row.begin(), row.end());
    L.off.push_back(static_cast<int32_t>(L.list.size()));
  }
  return L;
}

ivec row_of(const List& L, int i) { return ivec(L.list.begin() + L.off[i], L.list.begin() + L.off[i + 1]); }

// ---- Searches -------------------------------------------------------------

template <class Better>
int64_t first_best(const std::vector<double>& v, int64_t n, Better better) {
  // Index 0 is also the result for n <= 0, where v has no element 0. The comparison has to be
  // strict: a later equal value then does not replace k, and the first of several ties wins.
  int64_t k = 0;
  for (int64_t i = 0; i < n; ++i)
    if (better(v[i], v[k])) k = i;
  return k;
}

TEST(Searches, AgainstBruteForce) {
  std::mt19937 gen(1);
  for (int trial = 0; trial < 20; ++trial)
    for (int n : kListLengths) {
      const auto v = random_values(gen, n);
      const double* p = v.data();
      EXPECT_EQ(qv::iamax(p, n), first_best(v, n, [](double a, double b) { return std::fabs(a) > std::fabs(b); }));
      EXPECT_EQ(qv::iamin(p, n), first_best(v, n, [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
      EXPECT_EQ(qv::imax(p, n), first_best(v, n, [](double a, double b) { return a > b; }));
      EXPECT_EQ(qv::imin(p, n), first_best(v, n, [](double a, double b) { return a < b; }));
      int64_t zeros = 0;
      int geq = 0;
      for (int i = 0; i < n; ++i) {
        // Each comparison adds 0 or 1.
        zeros += v[i] == 0.0;
        geq += v[i] >= 0.5;
      }
      EXPECT_EQ(qv::nzero(p, n), zeros);
      EXPECT_EQ(qv::ngeq(p, n, 0.5), geq);
      // 7.0 lies outside the drawn values, so at least this search has to come back empty.
      for (double x : {-1.5, 0.0, 1.0, 7.0}) {
        // A failed search gives the length, held at 0 for negative n. Scanning from the end leaves
        // the lowest matching index in first.
        int64_t first = n > 0 ? n : 0;
        for (int i = n - 1; i >= 0; --i)
          if (v[i] == x) first = i;
        EXPECT_EQ(qv::iequ(p, n, x), first);
      }
      const auto q = random_entries(gen, n, -2, 2);
      int64_t k = 0;
      for (int i = 1; i < n; ++i)
        if (q[i] < q[k]) k = i;
      EXPECT_EQ(qv::iimin(q.data(), n), k);
    }
}

TEST(Searches, GivenCases) {
  const double tie[] = {-3.0, 3.0};
  EXPECT_EQ(qv::iamax(tie, 2), 0);
  EXPECT_EQ(qv::iamin(tie, 2), 0);
  const double v[] = {2.0, 1.0, 1.0};
  EXPECT_EQ(qv::imin(v, 3), 1);
  EXPECT_EQ(qv::imax(v, 3), 0);
  // NaN is equal to nothing, so the search runs through and returns the length 3.
  EXPECT_EQ(qv::iequ(v, 3, kNaN), 3);
  EXPECT_EQ(qv::iequ(v, 0, 2.0), 0);
  EXPECT_EQ(qv::iequ(v, -4, 2.0), 0);
  const double z[] = {-0.0, 1.0, 0.0, -2.0};
  // Negative zero compares equal to zero, so both entries 0 and 2 count.
  EXPECT_EQ(qv::nzero(z, 4), 2);
  EXPECT_EQ(qv::iequ(z, 4, 0.0), 0);  // -0 == +0
  EXPECT_EQ(qv::iamin(z, 4), 0);
  const int32_t p[] = {5, -1, -1};
  EXPECT_EQ(qv::iimin(p, 3), 1);
  // The result is relative to the pointer passed in, so a single element gives 0 wherever it lies
  // in p.
  EXPECT_EQ(qv::iimin(p + 1, 1), 0);
  EXPECT_EQ(qv::iamax(nullptr, 0), 0);
  EXPECT_EQ(qv::imin(nullptr, -5), 0);
  // The bound is inclusive: 2, 1 and 1 all pass for 1.0.
  EXPECT_EQ(qv::ngeq(v, 3, 1.0), 3);
}

// The m best by a stable sort: equal keys keep their order of arrival.
template <class Before>
void best_by_sort(const std::vector<double>& v, int n, int m, Before before, std::vector<double>& best, ivec& idx) {
  // Positions are sorted instead of values, so each result keeps the index it came from and a
  // stable sort leaves ties in ascending index order.
  ivec order(n > 0 ? n : 0);
  for (int k = 0; k < n; ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return before(v[a], v[b]); });
  // When m exceeds n, the slots beyond n keep index -1, which marks them as unfilled.
  best.assign(m, 0.0);
  idx.assign(m, -1);
  for (int k = 0; k < m && k < n; ++k) {
    best[k] = v[order[k]];
    idx[k] = order[k];
  }
}

TEST(MBest, AgainstStableSort) {
  std::mt19937 gen(2);
  for (int trial = 0; trial < 20; ++trial)
    for (int n : kListLengths)
      for (int m : {1, 2, 3, 5, 40}) {
        const auto v = random_values(gen, n);
        std::vector<double> best(m), rbest;
        // The extra slot holds 77, which cannot be a valid index because n is at most 33; it shows
        // a write past the m results.
        ivec idx(m + 1, 77), ridx;
        qv::nimin(v.data(), best.data(), idx.data(), n, m);
        best_by_sort(
            v, n, m, [](double a, double b) { return a < b; }, rbest, ridx);
        EXPECT_EQ(ivec(idx.begin(), idx.begin() + m), ridx) << "nimin n = " << n << " m = " << m;
        // Where the index is -1 there is no value to compare, so the content of best is left open
        // there.
        for (int k = 0; k < m; ++k)
          if (ridx[k] >= 0) {
            EXPECT_EQ(best[k], rbest[k]);
          }
        EXPECT_EQ(idx[m], 77);
        qv::niamax(v.data(), best.data(), idx.data(), n, m);
        best_by_sort(
            v, n, m, [](double a, double b) { return std::fabs(a) > std::fabs(b); }, rbest, ridx);
        EXPECT_EQ(ivec(idx.begin(), idx.begin() + m), ridx) << "niamax n = " << n << " m = " << m;
        for (int k = 0; k < m; ++k)
          if (ridx[k] >= 0) {
            EXPECT_EQ(best[k], rbest[k]);
          }
      }
}

TEST(MBest, GivenCases) {
  const double v[] = {5.0, 1.0, 4.0, 1.0};
  double best[3];
  int32_t idx[3];
  qv::nimin(v, best, idx, 4, 3);
  EXPECT_EQ(std::vector<double>(best, best + 3), (std::vector<double>{1, 1, 4}));
  // The value 1 stands at 1 and 3, and the earlier position comes first. 5 is the largest of the
  // four and drops out.
  EXPECT_EQ(ivec(idx, idx + 3), (ivec{1, 3, 2}));
  qv::nimin(v, best, idx, 1, 3);
  EXPECT_EQ(ivec(idx, idx + 3), (ivec{0, -1, -1}));
  EXPECT_EQ(best[0], 5.0);
  const double w[] = {2.0, -3.0, 3.0, -1.0};
  qv::niamax(w, best, idx, 4, 3);
  // The order goes by magnitude but the values keep their sign. -3 and 3 tie, so index 1 comes
  // before index 2.
  EXPECT_EQ(std::vector<double>(best, best + 3), (std::vector<double>{-3, 3, 2}));
  EXPECT_EQ(ivec(idx, idx + 3), (ivec{1, 2, 0}));
}

TEST(LongestRow, Cases) {
  // Neighbouring offsets differ by 5 and -2, so the longest of the two rows is 5.
  const int32_t a[] = {0, 5, 3};
  EXPECT_EQ(qv::nimax(a, 2), 5);
  const int32_t b[] = {0, 0, 0};
  EXPECT_EQ(qv::nimax(b, 2), 0);
  const int32_t c[] = {4, 2};
  EXPECT_EQ(qv::nimax(c, 1), 0);  // a decreasing step counts as 0
  EXPECT_EQ(qv::nimax(a, 0), 0);
  const int32_t d[] = {0, 2, 2, 9, 10};
  EXPECT_EQ(qv::nimax(d, 4), 7);
}

// ---- Grouping and transposes ----------------------------------------------

TEST(Grouping, NlistAndIlistAgainstBruteForce) {
  std::mt19937 gen(3);
  for (int n : kListLengths)
    for (int m : {1, 2, 5, 9}) {
      const auto p = random_entries(gen, n, 0, m - 1);
      // m values need m + 1 offsets; the additional slot in each array stays at -9 unless a
      // routine writes too far.
      ivec off(m + 2, -9), list(std::max(n, 0) + 1, -9), off2(m + 2, -9);
      qv::nlist(off.data(), p.data(), n, m);
      qv::ilist(list.data(), off2.data(), p.data(), n, m);
      // The reference collects the positions k by the value p[k], ascending within a value. For p
      // = 2, 0, 2 and m = 3 the list is 1, 0, 2 with offsets 0, 1, 1, 3.
      ivec rlist;
      ivec roff(1, 0);
      for (int v = 0; v < m; ++v) {
        for (int k = 0; k < n; ++k)
          if (p[k] == v) rlist.push_back(k);
        roff.push_back(static_cast<int32_t>(rlist.size()));
      }
      EXPECT_EQ(ivec(off.begin(), off.begin() + m + 1), roff);
      EXPECT_EQ(ivec(off2.begin(), off2.begin() + m + 1), roff);
      EXPECT_EQ(ivec(list.begin(), list.begin() + rlist.size()), rlist);
      EXPECT_EQ(off[m + 1], -9);
      EXPECT_EQ(off2[m + 1], -9);
      EXPECT_EQ(list[rlist.size()], -9);
    }
}

TEST(Grouping, NegativeCountOnlyIncrements) {
  const int32_t p[] = {0, 2, 2, 1};
  // The values 0, 2, 2, 1 add to the slot one above each: 1, 3, 3 and 2. That turns 20, 30, 40
  // into 21, 31, 42. The nonzero start shows that with m = -1 the array is neither cleared nor
  // summed up.
  int32_t off[] = {10, 20, 30, 40};
  qv::nlist(off, p, 4, -1);
  EXPECT_EQ(ivec(off, off + 4), (ivec{10, 21, 31, 42}));
  int32_t toff[] = {10, 20, 30, 40};
  // Two rows of lengths 3 and 1 over the same four entries, so the increments are the same as for
  // nlist.
  const int32_t rows[] = {0, 3, 4};
  qv::ntlist(toff, p, rows, -1, 2);
  EXPECT_EQ(ivec(toff, toff + 4), (ivec{10, 21, 31, 42}));
  int32_t list[] = {-9, -9, -9, -9};
  int32_t off2[] = {-9, -9, -9, -9};
  qv::ilist(list, off2, p, 4, -1);  // no value lies in [0, m): untouched
  EXPECT_EQ(ivec(list, list + 4), (ivec(4, -9)));
  EXPECT_EQ(ivec(off2, off2 + 4), (ivec(4, -9)));
}

TEST(Transpose, AgainstBruteForce) {
  std::mt19937 gen(4);
  for (int n : kListLengths)
    for (int m : {1, 3, 7}) {
      // Rows are left unsorted and may name a column twice, so the transposes cannot rely on
      // distinct or ascending entries.
      const List L = random_list(gen, std::max(n, 0), m, false);
      const int total = static_cast<int>(L.list.size());
      const auto val = random_entries(gen, total, -100, 100);
      ivec toff(m + 2, -9), tlist(total + 1, -9), toff2(m + 2, -9), tpos(total + 1, -9), toff3(m + 2, -9),
          tval(total + 1, -9), coff(m + 2, -9);
      qv::ntlist(coff.data(), L.list.data(), L.off.data(), m, n);
      qv::itlist(tlist.data(), toff.data(), L.list.data(), L.off.data(), m, n);
      qv::iitlist(tpos.data(), toff2.data(), L.list.data(), L.off.data(), m, n);
      qv::ivtlist(tval.data(), toff3.data(), val.data(), L.list.data(), L.off.data(), m, n);
      // Within a column, entries come by row and then by position. Rows (1, 0) and (1) with m = 2
      // give offsets 0, 1, 3, rows 0, 0, 1 and positions 1, 0, 2. For n <= 0 all m + 1 offsets are
      // expected to be 0.
      ivec roff(1, 0), rrows, rpos, rval;
      for (int c = 0; c < m; ++c) {
        for (int i = 0; i < n; ++i)
          for (int j = L.off[i]; j < L.off[i + 1]; ++j)
            if (L.list[j] == c) {
              rrows.push_back(i);
              rpos.push_back(j);
              rval.push_back(val[j]);
            }
        roff.push_back(static_cast<int32_t>(rrows.size()));
      }
      for (const ivec* o : {&coff, &toff, &toff2, &toff3}) {
        EXPECT_EQ(ivec(o->begin(), o->begin() + m + 1), roff);
        EXPECT_EQ((*o)[m + 1], -9);
      }
      EXPECT_EQ(ivec(tlist.begin(), tlist.begin() + total), rrows);
      EXPECT_EQ(ivec(tpos.begin(), tpos.begin() + total), rpos);
      EXPECT_EQ(ivec(tval.begin(), tval.begin() + total), rval);
      EXPECT_EQ(tlist[total], -9);
    }
}

TEST(PositionsAndPermutations, I2listLastOccurrenceWins) {
  // Rows (3, 1), (), (1, 0): value 1 is met last as entry 0 of row 2.
  const int32_t off[] = {0, 2, 2, 4};
  const int32_t list[] = {3, 1, 1, 0};
  // Value v owns the slots 2v and 2v + 1, for its place within the row and for the row itself. Ten
  // slots cover the values 0 .. 4; 2 and 4 do not occur and keep -9.
  ivec pos(10, -9);
  qv::i2list(pos.data(), list, off, 3);
  EXPECT_EQ(pos, (ivec{1, 2, 0, 2, -9, -9, 0, 0, -9, -9}));
  std::mt19937 gen(5);
  const List L = random_list(gen, 20, 15, false);
  ivec got(30, -9), ref(30, -9);
  qv::i2list(got.data(), L.list.data(), L.off.data(), 20);
  // Rows and entries are visited in ascending order and simply overwrite, so the last occurrence
  // remains.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < L.off[i + 1] - L.off[i]; ++j) {
      ref[2 * L.list[L.off[i] + j]] = j;
      ref[2 * L.list[L.off[i] + j] + 1] = i;
    }
  EXPECT_EQ(got, ref);
}

TEST(PositionsAndPermutations, InversePermutation) {
  std::mt19937 gen(6);
  for (int n : {0, 1, 2, 10, 50}) {
    ivec p(n);
    // Shuffling the identity guarantees that each value below n occurs exactly once, without which
    // no inverse exists.
    for (int k = 0; k < n; ++k) p[k] = k;
    std::shuffle(p.begin(), p.end(), gen);
    ivec q(n + 1, -9);
    qv::iplist(q.data(), p.data(), n);
    // q[v] is the position at which p holds v.
    for (int v = 0; v < n; ++v) EXPECT_EQ(p[q[v]], v);
    EXPECT_EQ(q[n], -9);
  }
}

TEST(FirstSightings, I1add) {
  const int32_t p[] = {4, 2, 4};
  // The counters start at zero because a value is new exactly when its count is still 0. Here 4 is
  // met twice: it is listed once and its counter ends at 2.
  ivec cnt(6, 0), out(4, -9);
  EXPECT_EQ(qv::i1add(out.data(), cnt.data(), p, 3), 2);
  EXPECT_EQ(out, (ivec{4, 2, -9, -9}));
  EXPECT_EQ(cnt, (ivec{0, 0, 1, 0, 2, 0}));
  std::mt19937 gen(7);
  for (int n : kListLengths) {
    const auto q = random_entries(gen, n, 0, 6);
    ivec c(7, 0), o(std::max(n, 0) + 1, -9), rc(7, 0), ro;
    for (int k = 0; k < n; ++k)
      if (rc[q[k]]++ == 0) ro.push_back(q[k]);
    EXPECT_EQ(qv::i1add(o.data(), c.data(), q.data(), n), static_cast<int>(ro.size()));
    EXPECT_EQ(ivec(o.begin(), o.begin() + ro.size()), ro);
    EXPECT_EQ(o[ro.size()], -9);
    EXPECT_EQ(c, rc);
  }
}

// ---- Unions ---------------------------------------------------------------

// Union of ascending lists as multisets: each value as often as in the list
// that holds it more often; only values <= limit.
ivec union_ref(const ivec& a, const ivec& b, int64_t limit) {
  // Taking the larger of the two counts, not their sum, makes a value shared by both lists appear
  // once: 2, 2, 2 with 2 gives three copies, not four. The map hands the values back in ascending
  // order.
  std::map<int32_t, int> ca, cb;
  for (int32_t x : a) ++ca[x];
  for (int32_t x : b) ++cb[x];
  std::map<int32_t, int> all(ca);
  for (auto [x, c] : cb) all[x] = std::max(all[x], c);
  ivec out;
  for (auto [x, c] : all)
    if (x <= limit) out.insert(out.end(), c, x);
  return out;
}

TEST(Unions, GivenCases) {
  const int32_t a[] = {1, 2, 4}, b[] = {2, 3};
  ivec out(6, -9);
  // The shared 2 is written once, so 3 + 2 entries become 4.
  EXPECT_EQ(qv::iucopy(out.data(), a, b, 3, 2), 4);
  EXPECT_EQ(out, (ivec{1, 2, 3, 4, -9, -9}));
  out.assign(6, -9);
  // The limit 2 is inclusive: it keeps 2 and cuts off 3 and 4.
  EXPECT_EQ(qv::iwcopy(out.data(), a, b, 2, 3, 2), 2);
  EXPECT_EQ(out, (ivec{1, 2, -9, -9, -9, -9}));
  const int32_t c[] = {2, 2, 2}, d[] = {2};
  out.assign(6, -9);
  EXPECT_EQ(qv::iucopy(out.data(), c, d, 3, 1), 3);  // equal values inside one list are all kept
  EXPECT_EQ(out, (ivec{2, 2, 2, -9, -9, -9}));
  EXPECT_EQ(qv::iucopy(out.data(), a, b, 0, 0), 0);
  out.assign(6, -9);
  EXPECT_EQ(qv::iucopy(out.data(), a, b, 3, 0), 3);
  EXPECT_EQ(out, (ivec{1, 2, 4, -9, -9, -9}));
  EXPECT_EQ(qv::iwcopy(out.data(), a, b, 0, 3, 2), 0);
}

TEST(Unions, AgainstMultisetUnion) {
  std::mt19937 gen(8);
  for (int trial = 0; trial < 200; ++trial) {
    ivec a = random_entries(gen, static_cast<int>(gen() % 7), 0, 9),
         b = random_entries(gen, static_cast<int>(gen() % 7), 0, 9);
    // Both inputs have to be ascending, as a union written in order by merging depends on it;
    // repeats are left in on purpose.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // The limit runs from -1 to 10 around entries of 0 .. 9, so it can cut everything, a part or
    // nothing.
    const int32_t limit = static_cast<int32_t>(gen() % 12) - 1;
    // The union is longest when the lists share no value, at the sum of both sizes; one slot more
    // holds the sentinel.
    ivec out(a.size() + b.size() + 1, -9);
    const ivec ru = union_ref(a, b, std::numeric_limits<int64_t>::max());
    const int nu = qv::iucopy(out.data(), a.data(), b.data(), static_cast<int>(a.size()), static_cast<int>(b.size()));
    EXPECT_EQ(ivec(out.begin(), out.begin() + nu), ru);
    EXPECT_EQ(out[nu], -9);
    out.assign(out.size(), -9);
    const ivec rw = union_ref(a, b, limit);
    const int nw =
        qv::iwcopy(out.data(), a.data(), b.data(), limit, static_cast<int>(a.size()), static_cast<int>(b.size()));
    EXPECT_EQ(ivec(out.begin(), out.begin() + nw), rw) << "limit " << limit;
    EXPECT_EQ(out[nw], -9);
  }
}

TEST(Unions, RowByRowAgainstBruteForce) {
  std::mt19937 gen(9);
  for (int n : kListLengths) {
    const int rows = std::max(n, 0);
    // Entries reach up to 2 * rows, beyond the row indices, so that a limit at the row index has
    // something to cut.
    const List A = random_list(gen, rows, 2 * rows + 1, true);
    const List B = random_list(gen, rows, 2 * rows + 1, true);
    const size_t cap = A.list.size() + B.list.size() + 1;
    ivec out(cap, -9), ooff(rows + 2, -9), wout(cap, -9), woff(rows + 2, -9);
    qv::iulist(out.data(), ooff.data(), A.list.data(), A.off.data(), B.list.data(), B.off.data(), n);
    qv::iwlist(wout.data(), woff.data(), A.list.data(), A.off.data(), B.list.data(), B.off.data(), n);
    ivec ru, rw, ruoff(1, 0), rwoff(1, 0);
    for (int i = 0; i < rows; ++i) {
      const ivec u = union_ref(row_of(A, i), row_of(B, i), std::numeric_limits<int64_t>::max());
      // For iwlist the limit is the row index itself: row 3 keeps the entries 0 .. 3.
      const ivec w = union_ref(row_of(A, i), row_of(B, i), i);
      ru.insert(ru.end(), u.begin(), u.end());
      rw.insert(rw.end(), w.begin(), w.end());
      ruoff.push_back(static_cast<int32_t>(ru.size()));
      rwoff.push_back(static_cast<int32_t>(rw.size()));
    }
    // A negative n leaves even the first offset unwritten, whereas n = 0 still has to store a 0
    // there.
    if (n < 0) {
      EXPECT_EQ(ooff[0], -9);
      continue;
    }
    EXPECT_EQ(ivec(ooff.begin(), ooff.begin() + rows + 1), ruoff);
    EXPECT_EQ(ivec(woff.begin(), woff.begin() + rows + 1), rwoff);
    EXPECT_EQ(ivec(out.begin(), out.begin() + ru.size()), ru);
    EXPECT_EQ(ivec(wout.begin(), wout.begin() + rw.size()), rw);
    EXPECT_EQ(out[ru.size()], -9);
    EXPECT_EQ(wout[rw.size()], -9);
  }
}

// ---- Flags ----------------------------------------------------------------

TEST(Flags, AgainstBruteForce) {
  std::mt19937 gen(10);
  for (int n : kListLengths) {
    const int rows = std::max(n, 0);
    const List L = random_list(gen, rows, std::max(rows, 1), false);
    // olist sets flags and never clears them.
    ivec flag = random_entries(gen, std::max(rows, 1), 0, 1), rflag(flag);
    // A row with entries flags itself and each row it names; an empty row sets nothing, not even
    // its own flag. Flags already set at random stay set.
    for (int i = 0; i < rows; ++i)
      if (L.off[i + 1] > L.off[i]) {
        rflag[i] = 1;
        for (int j = L.off[i]; j < L.off[i + 1]; ++j) rflag[L.list[j]] = 1;
      }
    qv::olist(flag.data(), L.list.data(), L.off.data(), n);
    EXPECT_EQ(flag, rflag);

    const ivec sel = random_entries(gen, std::max(rows, 1), 0, 1);
    int count = 0;
    ivec rout, roff;
    for (int i = 0; i < rows; ++i) {
      // The offset is stored before the row can be skipped, so an unselected row still gets one
      // and appears as empty. An entry survives when both its row and the row it names are
      // selected.
      roff.push_back(static_cast<int32_t>(rout.size()));
      if (sel[i] == 0) continue;
      for (int j = L.off[i]; j < L.off[i + 1]; ++j)
        if (sel[L.list[j]] != 0) {
          ++count;
          rout.push_back(L.list[j]);
        }
    }
    roff.push_back(static_cast<int32_t>(rout.size()));
    EXPECT_EQ(qv::nolist(L.list.data(), L.off.data(), sel.data(), n), count);
    ivec out(L.list.size() + 1, -9), ooff(rows + 2, -9), ooff2(rows + 2, -9);
    qv::oolist(out.data(), ooff.data(), L.list.data(), L.off.data(), sel.data(), n);
    // Without an output list just the offsets are produced, and they have to match those of the
    // full call, so this form can be used to size the list.
    qv::oolist(nullptr, ooff2.data(), L.list.data(), L.off.data(), sel.data(), n);
    // For negative n the reference still holds one offset, so the comparison is made from n = 0
    // upwards.
    if (n >= 0) {
      EXPECT_EQ(ivec(ooff.begin(), ooff.begin() + rows + 1), roff);
      EXPECT_EQ(ivec(ooff2.begin(), ooff2.begin() + rows + 1), roff);
      EXPECT_EQ(ivec(out.begin(), out.begin() + rout.size()), rout);
      EXPECT_EQ(out[rout.size()], -9);
    }

    ivec where;
    for (int k = 0; k < rows; ++k)
      if (sel[k] != 0) where.push_back(k);
    ivec io(rows + 1, -9);
    EXPECT_EQ(qv::iolist(io.data(), sel.data(), n), static_cast<int>(where.size()));
    EXPECT_EQ(ivec(io.begin(), io.begin() + where.size()), where);
    EXPECT_EQ(io[where.size()], -9);
  }
}

TEST(Flags, SetFromIndexLists) {
  const int32_t p[] = {3, 0, 3};
  ivec flag(8, 0);
  // The repeated 3 sets the same flag twice, which changes nothing.
  qv::oilist(flag.data(), p, 3);
  EXPECT_EQ(flag, (ivec{1, 0, 0, 1, 0, 0, 0, 0}));
  flag.assign(8, 0);
  // Here each index is multiplied by 2 first: 3, 0, 3 set the slots 6, 0, 6, and the neighbours 7
  // and 1 stay clear.
  qv::oinlist(flag.data(), p, 2, 3);
  EXPECT_EQ(flag, (ivec{1, 0, 0, 0, 0, 0, 1, 0}));
  flag.assign(8, 0);
  qv::oilist(flag.data(), p, 0);
  EXPECT_EQ(flag, ivec(8, 0));
}

// ---- Run coding -----------------------------------------------------------

TEST(RunCoding, GivenCase) {
  const int32_t off[] = {0, 0, 3, 3, 5};
  ivec runs(8, -9);
  qv::mllist(runs.data(), off, 4);
  // The 2 counts the changes in the offsets. The rest reads as value and last index in turn: 0
  // through index 1, 3 through index 3, then 5, whose end is not stored.
  EXPECT_EQ(runs, (ivec{2, 0, 1, 3, 3, 5, -9, -9}));
  ivec back(6, -9);
  // The last run carries no end, so the length 4 has to be passed in to know that 5 fills index 4.
  qv::lmlist(back.data(), runs.data(), 4);
  EXPECT_EQ(back, (ivec{0, 0, 3, 3, 5, -9}));
}

TEST(RunCoding, RoundTripOnRandomOffsets) {
  std::mt19937 gen(11);
  for (int trial = 0; trial < 50; ++trial)
    for (int n : {0, 1, 2, 5, 30}) {
      // Offsets with many empty rows.
      ivec off(n + 1, 0);
      // A row gets entries with a chance of 1/3 * 3/4 = 1/4, so long runs of equal offsets are
      // common.
      for (int i = 0; i < n; ++i) off[i + 1] = off[i] + (gen() % 3 == 0 ? static_cast<int32_t>(gen() % 4) : 0);
      // If every offset changes, the coding takes 2 + 2n slots; the remaining one is for the
      // sentinel.
      ivec runs(2 * n + 3, -9);
      qv::mllist(runs.data(), off.data(), n);
      int changes = 0;
      for (int j = 0; j < n; ++j) changes += off[j + 1] != off[j];
      EXPECT_EQ(runs[0], changes);
      EXPECT_EQ(runs[1], 0);
      // The count, the first value and one pair for each change fill the slots up to 1 + 2 *
      // changes, so this is the first one that must be untouched.
      EXPECT_EQ(runs[2 + 2 * changes], -9);
      ivec back(n + 2, -9);
      qv::lmlist(back.data(), runs.data(), n);
      EXPECT_EQ(ivec(back.begin(), back.begin() + n + 1), off);
      EXPECT_EQ(back[n + 1], -9);
    }
}

}  // namespace
