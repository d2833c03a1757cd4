// Integer arrays and offset-indexed lists: every routine against a plain
// loop written here, on random arrays and lists (with empty rows and
// repeated selections), with guard elements around every output; then the
// hand-computed cases.
#include "numlib/numerics/index_arrays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr int kIntsGuards = 3;
constexpr int32_t kIntGuard = 0x5eadbeef;
constexpr double kIntsGuard = 31415.25;
// Lengths of zero and below stand for empty input: the reference loops then make no pass, so a
// routine is expected to write nothing and to return its empty result.
constexpr int kLengths[] = {-2, 0, 1, 2, 5, 17};

// An integer array of n slots between guard slots.
struct GuardedInts {
  std::vector<int32_t> v;
  // A negative n is taken as no slots at all. data() then points straight at the upper guards, so
  // a write made for an empty array shows up in guards_intact().
  explicit GuardedInts(int n, int32_t fill = kIntGuard) : v(static_cast<size_t>(n > 0 ? n : 0) + 2 * kIntsGuards, fill) {
    // The guards are set after the fill because the two values may differ: an array started at 0
    // would otherwise carry 0 in its guards, and the check would fail at once.
    for (int k = 0; k < kIntsGuards; ++k) v[k] = v[v.size() - 1 - k] = kIntGuard;
  }
  int32_t* data() { return v.data() + kIntsGuards; }
  bool guards_intact() const {
    for (int k = 0; k < kIntsGuards; ++k)
      if (v[k] != kIntGuard || v[v.size() - 1 - k] != kIntGuard) return false;
    return true;
  }
};

// Both ends of lo .. hi can be drawn. Keep lo <= hi even for n <= 0, because the distribution is
// built before the length matters.
std::vector<int32_t> random_ints(std::mt19937& gen, int n, int lo, int hi) {
  std::uniform_int_distribution<int32_t> d(lo, hi);
  std::vector<int32_t> a(static_cast<size_t>(n > 0 ? n : 0));
  for (auto& x : a) x = d(gen);
  return a;
}

// Offsets of R rows with lengths 0 .. 3.
std::vector<int32_t> random_offsets(std::mt19937& gen, int R) {
  // Row r takes the positions from offs[r] up to but not including offs[r + 1], so R rows need R +
  // 1 offsets: lengths 2, 0, 3 give 0, 2, 2, 5.
  std::vector<int32_t> offs(R + 1, 0);
  for (int r = 0; r < R; ++r) offs[r + 1] = offs[r] + static_cast<int32_t>(gen() % 4);
  return offs;
}

TEST(IntegerArrays, FillsAgainstLoops) {
  std::mt19937 gen(7);
  for (int n : kLengths) {
    const int len = n > 0 ? n : 0;
    // At most len of the 2 len + 1 slots of c can be hit, so some have to keep their 0, and c has
    // one slot even when nothing is selected.
    GuardedInts a(n), b(n), c(2 * len + 1, 0);
    qv::iclear(a.data(), -4, n);
    qv::i1clear(b.data(), 10, n);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(a.data()[k], -4);
      EXPECT_EQ(b.data()[k], 10 + k);
    }
    // Indices with repeats into an array of 2 len + 1.
    const auto idx = random_ints(gen, n, 0, 2 * len);
    qv::iiclear(c.data(), idx.data(), 9, n);
    std::vector<int32_t> ref(2 * len + 1, 0);
    for (int k = 0; k < n; ++k) ref[idx[k]] = 9;
    for (int k = 0; k <= 2 * len; ++k) EXPECT_EQ(c.data()[k], ref[k]);
    EXPECT_TRUE(a.guards_intact() && b.guards_intact() && c.guards_intact()) << "n = " << n;
  }
}

TEST(IntegerArrays, SumsAgainstLoops) {
  std::mt19937 gen(11);
  for (int n : kLengths) {
    auto a = random_ints(gen, n, -1000, 1000);
    auto b = random_ints(gen, n, -1000, 1000);
    const int len = static_cast<int>(a.size());
    // For an empty array len - 1 would be -1, below the lower end of the range, so the upper end
    // is held at 0; no index is drawn then.
    const auto idx = random_ints(gen, n, 0, len > 0 ? len - 1 : 0);
    // At most 17 terms of size 1000 keep both sums within 17000, so the plain signed additions
    // here cannot overflow.
    int32_t s = 0, si = 0;
    for (int k = 0; k < n; ++k) {
      s += a[k];
      si += a[idx[k]];
    }
    EXPECT_EQ(qv::isum(a.data(), n), s);
    EXPECT_EQ(qv::iisum(a.data(), idx.data(), n), si);
    GuardedInts g(n);
    for (int k = 0; k < n; ++k) g.data()[k] = a[k];
    qv::iadd(g.data(), b.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(g.data()[k], a[k] + b[k]);
    EXPECT_TRUE(g.guards_intact());
  }
}

TEST(IntegerArrays, SumsWrapAround) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  const int32_t a[] = {big, 1, big, 2};
  // (2^31 - 1) + 1 = 2^31, which wraps to -2^31.
  EXPECT_EQ(qv::isum(a, 2), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(qv::isum(a, 4), 1);  // 2 (2^31 - 1) + 3 = 2^32 + 1
  const int32_t idx[] = {0, 0, 3};
  EXPECT_EQ(qv::iisum(a, idx, 3), 0);  // 2 (2^31 - 1) + 2 = 2^32
  int32_t c[] = {big, -5};
  const int32_t d[] = {1, 5};
  qv::iadd(c, d, 2);
  EXPECT_EQ(c[0], std::numeric_limits<int32_t>::min());
  EXPECT_EQ(c[1], 0);
  int32_t e[3];
  // The three values are 2^31 - 2, 2^31 - 1 and 2^31; the last one wraps to the minimum.
  qv::i1clear(e, big - 1, 3);
  EXPECT_EQ(e[2], std::numeric_limits<int32_t>::min());
}

TEST(IntegerArrays, CopiesAndGathers) {
  std::mt19937 gen(3);
  for (int n : kLengths) {
    // The 80 values serve as 20 records of up to 4: the highest index, 19, with w = 4 ends at 19 *
    // 4 + 3 = 79.
    const auto src = random_ints(gen, 4 * 20, -50, 50);
    GuardedInts d(n);
    qv::icopy(d.data(), src.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(d.data()[k], src[k]);
    EXPECT_TRUE(d.guards_intact());
    const auto idx = random_ints(gen, n, 0, 19);
    for (int w : {1, 3, 4}) {
      GuardedInts g(n * w);
      qv::iicopy(g.data(), src.data(), idx.data(), w, n);
      // An index counts records of w values, not single values: idx[k] = 5 with w = 3 takes
      // src[15] to src[17].
      for (int k = 0; k < n; ++k)
        for (int t = 0; t < w; ++t) EXPECT_EQ(g.data()[k * w + t], src[idx[k] * w + t]);
      EXPECT_TRUE(g.guards_intact()) << "n = " << n << " w = " << w;
    }
  }
  // icopy runs first to last: copying down by one shifts the data.
  int32_t s[] = {1, 2, 3, 4, 5};
  // Going upwards, each value is read before its slot is overwritten, and s[4] keeps its 5. Going
  // downwards would spread that 5 over the whole array.
  qv::icopy(s, s + 1, 4);
  EXPECT_EQ(std::vector<int32_t>(s, s + 5), (std::vector<int32_t>{2, 3, 4, 5, 5}));
}

TEST(IntegerArrays, Reverse) {
  struct Case {
    int n;
    std::vector<int32_t> in, out;
  };
  // Lengths 0 and -1 leave the array alone, an odd length keeps its middle element in place, and
  // the last case reverses three of four elements to show that the fourth stays.
  const Case cases[] = {
      {0, {7}, {7}},
      {-1, {7}, {7}},
      {1, {7}, {7}},
      {4, {1, 2, 3, 4}, {4, 3, 2, 1}},
      {5, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
      {3, {1, 2, 3, 4}, {3, 2, 1, 4}},
  };
  for (const Case& c : cases) {
    auto a = c.in;
    qv::irev(a.data(), c.n);
    EXPECT_EQ(a, c.out) << "n = " << c.n;
  }
}

TEST(IntegerArrays, SearchesAndCounts) {
  std::mt19937 gen(5);
  for (int n : kLengths) {
    const auto a = random_ints(gen, n, -2, 2);
    // The range goes one past the drawn values on both sides, so -3 and 3 are absent from each
    // array and bring out the not-found results -1 and 0.
    for (int32_t x = -3; x <= 3; ++x) {
      int first = -1, count = 0;
      std::vector<int32_t> where;
      for (int k = 0; k < n; ++k)
        if (a[k] == x) {
          if (first < 0) first = k;
          ++count;
          where.push_back(k);
        }
      EXPECT_EQ(qv::iieq(a.data(), x, n), first);
      EXPECT_EQ(qv::nieq(a.data(), x, n), count);
      // There are exactly as many slots as matches, so one index too many lands on a guard.
      GuardedInts out(count);
      EXPECT_EQ(qv::indeq(a.data(), out.data(), x, n), count);
      EXPECT_EQ(std::vector<int32_t>(out.data(), out.data() + count), where);
      EXPECT_TRUE(out.guards_intact());
    }
    std::vector<int32_t> nz;
    for (int k = 0; k < n; ++k)
      if (a[k] != 0) nz.push_back(k);
    GuardedInts out(static_cast<int>(nz.size()));
    EXPECT_EQ(qv::indnz(a.data(), out.data(), n), static_cast<int>(nz.size()));
    EXPECT_EQ(std::vector<int32_t>(out.data(), out.data() + nz.size()), nz);
    EXPECT_TRUE(out.guards_intact());
  }
  // With length 0 the answer has to come without reading through the pointer.
  EXPECT_EQ(qv::iieq(nullptr, 0, 0), -1);
  EXPECT_EQ(qv::nieq(nullptr, 0, 0), 0);
}

TEST(IntegerArrays, Compare) {
  struct Case {
    std::vector<int32_t> a, b;
    int n, result;
  };
  // The first differing element decides, and the result is its sign, not the difference: (-5, 9)
  // against (3, 0) gives -1 although 9 > 0. With n = 1 the pair (1, 2), (1, 3) counts as equal.
  const Case cases[] = {
      {{1, 2}, {1, 3}, 2, -1}, {{1, 3}, {1, 2}, 2, 1},   {{4, 5, 6}, {4, 5, 6}, 3, 0},  {{1, 2}, {1, 3}, 1, 0},
      {{9}, {1}, 0, 0},        {{-5, 9}, {3, 0}, 2, -1}, {{0, 0, 7}, {0, 0, -7}, 3, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::nicmp(c.a.data(), c.b.data(), c.n), c.result);
}

TEST(OffsetLists, InclearMapsPositionsToRows) {
  // Row 1 is empty, so the value 1 does not occur in the result.
  const int32_t offs[] = {0, 2, 2, 5};
  GuardedInts a(5);
  qv::inclear(a.data(), offs, 3);
  EXPECT_EQ(std::vector<int32_t>(a.data(), a.data() + 5), (std::vector<int32_t>{0, 0, 2, 2, 2}));
  EXPECT_TRUE(a.guards_intact());
  std::mt19937 gen(9);
  const auto offs2 = random_offsets(gen, 30);
  // The last offset is the total length, which gives b one slot for each position.
  GuardedInts b(offs2.back());
  qv::inclear(b.data(), offs2.data(), 30);
  for (int r = 0; r < 30; ++r)
    for (int p = offs2[r]; p < offs2[r + 1]; ++p) EXPECT_EQ(b.data()[p], r);
  EXPECT_TRUE(b.guards_intact());
}

TEST(OffsetLists, CountAndLongest) {
  // The row lengths are 3, 0, 4, 1, 0, 2.
  const int32_t offs[] = {0, 3, 3, 7, 8, 8, 10};
  struct Case {
    std::vector<int32_t> rows;
    int n;
    int64_t count;
    int longest;
  };
  // The count sums the lengths of the selected rows: rows 5, 0, 0 give 2 + 3 + 3 = 8 with 3 as the
  // longest. In the first case row 5 comes after the negative entry, so its 2 is not added to the
  // 4.
  const Case cases[] = {
      {{2, -1, 5}, 3, 4, 4},  // the negative row ends the selection
      {{0, 1, 2, 3, 4, 5}, 6, 10, 4},
      {{5, 0, 0}, 3, 8, 3},  // repeated rows count twice
      {{1, 4}, 2, 0, 0},     // empty rows
      {{-3, 2}, 2, 0, 0},    // nothing selected
      {{3}, 0, 0, 0},
      {{3}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::count_ni(offs, c.rows.data(), c.n), c.count);
    EXPECT_EQ(qv::max_ni(offs, c.rows.data(), c.n), c.longest);
  }
  const int32_t offs2[] = {0, 3, 3, 7};
  // Without a row list the first n rows are meant: lengths 3, 0, 4 give 4 for n = 3 and 3 for n =
  // 1.
  EXPECT_EQ(qv::max_ni(offs2, nullptr, 3), 4);
  EXPECT_EQ(qv::max_ni(offs2, nullptr, 1), 3);
  EXPECT_EQ(qv::max_ni(offs2, nullptr, 0), 0);
}

TEST(OffsetLists, ScatterAndGatherAgainstLoops) {
  std::mt19937 gen(21);
  for (int n : kLengths) {
    const int R = 12;
    const auto offs = random_offsets(gen, R);
    const int total = offs.back();
    // Distinct rows for the scatters (so the result is order-free), repeats for gathers.
    std::vector<int32_t> rows(R);
    for (int r = 0; r < R; ++r) rows[r] = r;
    std::shuffle(rows.begin(), rows.end(), gen);
    // There are just R distinct rows to scatter to, so length 17 is cut to 12.
    const int ns = n < R ? n : R;
    const auto grows = random_ints(gen, n, 0, R - 1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> X(total);
    for (auto& x : X) x = u(gen);
    std::vector<double> Ysrc(2 * 3 * R);  // the longest selection, complex
    for (auto& y : Ysrc) y = u(gen);

    // Gather: Y = X rows, and Y += s X rows.
    std::vector<double> ref;
    for (int k = 0; k < n; ++k)
      for (int p = offs[grows[k]]; p < offs[grows[k] + 1]; ++p) ref.push_back(X[p]);
    std::vector<double> Yg(ref.size() + 2 * kIntsGuards, kIntsGuard);
    qv::copy_in(Yg.data() + kIntsGuards, X.data(), offs.data(), grows.data(), n);
    for (size_t q = 0; q < ref.size(); ++q) EXPECT_EQ(Yg[kIntsGuards + q], ref[q]);
    EXPECT_EQ(Yg[kIntsGuards + ref.size()], kIntsGuard);
    EXPECT_EQ(Yg[kIntsGuards - 1], kIntsGuard);
    // Starting from 1 instead of the gathered values tells adding apart from overwriting. The
    // factor 2 is exact in binary, so the sum is rounded once and can be compared with equality.
    for (size_t q = 0; q < ref.size(); ++q) Yg[kIntsGuards + q] = 1.0;
    qv::add_in(Yg.data() + kIntsGuards, X.data(), offs.data(), grows.data(), n, 2.0);
    for (size_t q = 0; q < ref.size(); ++q) EXPECT_EQ(Yg[kIntsGuards + q], 1.0 + 2.0 * ref[q]);
    EXPECT_EQ(Yg[kIntsGuards + ref.size()], kIntsGuard);

    // Scatter: X rows = Y, X rows += s Y, complex X rows = Y.
    std::vector<double> Xc(X), Xa(X), Xz(2 * X.size());
    for (auto& x : Xz) x = u(gen);
    std::vector<double> refc(X), refa(X), refz(Xz);
    // q runs on across the rows: Y is packed in the order of selection, while p follows the
    // offsets into X. In the complex case both count pairs, with the real part at 2p and the
    // imaginary part at 2p + 1.
    int q = 0;
    for (int k = 0; k < ns; ++k) {
      const int r = rows[k];
      for (int p = offs[r]; p < offs[r + 1]; ++p, ++q) {
        refc[p] = Ysrc[q];
        refa[p] += -0.5 * Ysrc[q];
        refz[2 * p] = Ysrc[2 * q];
        refz[2 * p + 1] = Ysrc[2 * q + 1];
      }
    }
    qv::copy_ni(Xc.data(), Ysrc.data(), offs.data(), rows.data(), ns);
    qv::add_ni(Xa.data(), Ysrc.data(), offs.data(), rows.data(), ns, -0.5);
    qv::ccopy_ni(Xz.data(), Ysrc.data(), offs.data(), rows.data(), ns);
    // Whole arrays are compared, so a change to a row that was not selected fails as well.
    EXPECT_EQ(Xc, refc);
    EXPECT_EQ(Xa, refa);
    EXPECT_EQ(Xz, refz);
  }
}

TEST(OffsetLists, GatherThenScatterRestoresTheRows) {
  // The rows are {1, 2}, {}, {3, 4, 5} and {6}. Taken in the order 3, 0, 2, 1 they pack to 6, 1,
  // 2, 3, 4, 5.
  const int32_t offs[] = {0, 2, 2, 5, 6};
  const int32_t rows[] = {3, 0, 2, 1};
  std::vector<double> X = {1, 2, 3, 4, 5, 6};
  std::vector<double> Y(6, 0.0);
  qv::copy_in(Y.data(), X.data(), offs, rows, 4);
  EXPECT_EQ(Y, (std::vector<double>{6, 1, 2, 3, 4, 5}));
  // rows names each row once, so the scatter has to replace every -1.
  std::vector<double> Z(6, -1.0);
  qv::copy_ni(Z.data(), Y.data(), offs, rows, 4);
  EXPECT_EQ(Z, X);
}

}  // namespace
