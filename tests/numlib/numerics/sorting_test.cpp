// Sorting, merging and symmetric reordering. References: std::sort and
// std::stable_sort (the merges are stable, so keys that repeat only across
// blocks of eight must come out in stable order), std::unique and
// std::set_union, dense P A P^T products, and hand-worked cases.
#include "numlib/numerics/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

// The sizes lie on both sides of 8, 16 and 64, so the sorts meet an empty input, a partial block,
// full blocks, and a last block of a single element (9, 17, 65) that still has to be merged.
constexpr int kSizes[] = {0, 1, 2, 7, 8, 9, 16, 17, 63, 64, 65, 1000};

using qv_test::pk;

// Keys with repeats only between different blocks of eight: within a block
// the values are distinct, so the selection step alone has no ties to break.
ivec keys_distinct_in_blocks(std::mt19937& gen, int n, int range) {
  // range must be at least 8, since up to eight entries of pool are read per block. The pool is
  // rebuilt for each block, which is what lets a value return in a later one. Its values run from
  // -range / 2 upwards: range 12 gives -6 .. 5, range 27 gives -13 .. 13.
  ivec k(n);
  for (int b = 0; b < n; b += 8) {
    ivec pool(range);
    std::iota(pool.begin(), pool.end(), -range / 2);
    std::shuffle(pool.begin(), pool.end(), gen);
    for (int i = b; i < std::min(b + 8, n); i++) k[i] = pool[i - b];
  }
  return k;
}

// Takes the vector by value, so sorting it leaves the caller's order untouched. Sorted, a
// permutation of 0 .. n-1 must equal its own positions; a duplicate or an out-of-range index
// breaks that. An empty vector passes.
bool is_permutation_of_iota(ivec idx) {
  std::sort(idx.begin(), idx.end());
  for (size_t i = 0; i < idx.size(); i++)
    if (idx[i] != static_cast<int32_t>(i)) return false;
  return true;
}

TEST(Nsort, AgainstStdSort) {
  std::mt19937 gen(21);
  for (int n : kSizes) {
    for (int range : {3, 1000000}) {
      ivec a(n), tmp(n);
      // Range 3 gives only -1, 0 and 1, so long inputs are full of ties, while 1000000 gives
      // mostly distinct keys of both signs.
      for (auto& x : a) x = static_cast<int32_t>(gen() % range) - range / 2;
      ivec ref = a;
      std::sort(ref.begin(), ref.end());
      qv::nsort(a.data(), tmp.data(), n);
      EXPECT_EQ(a, ref) << "n = " << n;
    }
  }
  ivec a = {3, 1}, tmp(2);
  // A negative length must leave the data as it was, even though 3, 1 is out of order.
  qv::nsort(a.data(), tmp.data(), -1);
  EXPECT_EQ(a, (ivec{3, 1}));
}

TEST(Iisort, StableAcrossBlocksAgainstStdStableSort) {
  std::mt19937 gen(22);
  for (int n : kSizes) {
    const ivec key = keys_distinct_in_blocks(gen, n, 12);
    // idx starts as zeros and not as 0 .. n-1, so iisort has to set up the indices itself; only
    // the reference needs the iota.
    ivec idx(n), tmp(n), ref(n);
    std::iota(ref.begin(), ref.end(), 0);
    std::stable_sort(ref.begin(), ref.end(), [&](int32_t x, int32_t y) { return key[x] < key[y]; });
    qv::iisort(key.data(), idx.data(), tmp.data(), n);
    EXPECT_EQ(idx, ref) << "n = " << n;
  }
}

TEST(Iisort, ArbitraryTiesGiveASortedPermutation) {
  std::mt19937 gen(23);
  for (int n : kSizes) {
    ivec key(n), idx(n), tmp(n);
    // Four key values force ties inside a block of eight, where the order of equal keys is not the
    // stable one. So only the permutation and the non-decreasing keys are checked here, not the
    // exact indices.
    for (auto& x : key) x = static_cast<int32_t>(gen() % 4);
    qv::iisort(key.data(), idx.data(), tmp.data(), n);
    EXPECT_TRUE(is_permutation_of_iota(idx));
    for (int i = 1; i < n; i++) EXPECT_LE(key[idx[i - 1]], key[idx[i]]);
  }
}

TEST(Iisort, GivenCases) {
  // In the first case the smallest key, 0 at index 2, changes places with index 0, giving 2, 1, 0;
  // the equal keys at 0 and 1 now stand in reverse. In the last case the eight zeros keep their
  // order because the block is never exchanged, and -1 is merged in front of them.
  struct Case {
    ivec key, idx;
    const char* ref;
  } cases[] = {
      {{1, 1, 0}, {2, 1, 0}, "the selection exchange reverses the equal keys"},
      {{5}, {0}, "one element"},
      {{9, 8, 7, 6, 5, 4, 3, 2, 1}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, "one block and one element, one merge"},
      {{0, 0, 0, 0, 0, 0, 0, 0, -1}, {8, 0, 1, 2, 3, 4, 5, 6, 7}, "the merge takes the right only when smaller"},
  };
  for (const auto& cs : cases) {
    const int n = static_cast<int>(cs.key.size());
    ivec idx(n), tmp(n);
    qv::iisort(cs.key.data(), idx.data(), tmp.data(), n);
    EXPECT_EQ(idx, cs.idx) << cs.ref;
  }
}

TEST(Ivsort, DoubleKeys) {
  std::mt19937 gen(24);
  for (int n : kSizes) {
    const ivec k = keys_distinct_in_blocks(gen, n, 10);
    dvec key(n);
    // Scaling by 0.25 is exact, so order and ties are those of k. The keys run from -1.25 to 1.0,
    // and a sort that cut them to integers would see false ties.
    for (int i = 0; i < n; i++) key[i] = 0.25 * k[i];
    ivec idx(n), tmp(n), ref(n);
    std::iota(ref.begin(), ref.end(), 0);
    std::stable_sort(ref.begin(), ref.end(), [&](int32_t x, int32_t y) { return key[x] < key[y]; });
    qv::ivsort(key.data(), idx.data(), tmp.data(), n);
    EXPECT_EQ(idx, ref) << "n = " << n;
    // All keys equal: no exchange and stable merges leave 0 .. n-1.
    const dvec same(n, 1.5);
    // idx and tmp still hold the previous result, so this also shows that ivsort does not depend
    // on what they contain on entry.
    qv::ivsort(same.data(), idx.data(), tmp.data(), n);
    std::iota(ref.begin(), ref.end(), 0);
    EXPECT_EQ(idx, ref);
  }
}

// The padding makes the record longer than the three integers compared, so icsort finds the right
// triples only if it steps by the size it is given.
struct Rec {  // 16-byte record: a triple and padding
  int32_t t[3];
  int32_t pad;
};

TEST(Icsort, RecordsByCmp3int) {
  std::mt19937 gen(25);
  for (int n : kSizes) {
    // Triples distinct inside each block of eight, repeated between blocks.
    const ivec k = keys_distinct_in_blocks(gen, n, 27);
    std::vector<Rec> rec(n);
    for (int i = 0; i < n; i++) {
      // Distinct v give distinct triples, so the blocks stay free of ties. For example k = 1 gives
      // v = 14 and the triple 2, 1, 1, as 14 = 2 + 3 * 1 + 9 * 1.
      const int v = k[i] + 13;  // 0 .. 26 -> base-3 digits
      rec[i] = {{v % 3, (v / 3) % 3, v / 9}, -1};
    }
    ivec idx(n), tmp(n), ref(n);
    std::iota(ref.begin(), ref.end(), 0);
    std::stable_sort(ref.begin(), ref.end(), [&](int32_t x, int32_t y) {
      const auto& a = rec[x].t;
      const auto& b = rec[y].t;
      return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]);
    });
    qv::icsort(rec.data(), idx.data(), tmp.data(), qv::cmp3int, sizeof(Rec), n);
    EXPECT_EQ(idx, ref) << "n = " << n;
  }
}

TEST(Cmp3int, ThirdThenSecondThenFirst) {
  struct Case {
    int32_t x[3], y[3];
    int r;
  } cases[] = {
      {{9, 0, 1}, {0, 5, 1}, -1},  // third equal, second decides
      {{0, 0, 2}, {9, 9, 1}, 1},  {{1, 2, 3}, {1, 2, 3}, 0}, {{2, 2, 3}, {1, 2, 3}, 1}, {{-5, 7, 0}, {-4, 7, 0}, -1},
  };
  for (const auto& cs : cases) {
    EXPECT_EQ(qv::cmp3int(cs.x, cs.y), cs.r);
    // Exchanging the arguments must negate the result exactly; the values have to be -1, 0 or 1,
    // not just carry the right sign.
    EXPECT_EQ(qv::cmp3int(cs.y, cs.x), -cs.r);
  }
}

TEST(Nuniq, RunsAgainstStdUnique) {
  std::mt19937 gen(26);
  for (int n : kSizes) {
    ivec src(n), dst(n), cnt(n), dst2(n);
    for (auto& x : src) x = static_cast<int32_t>(gen() % 3);
    ivec ref = src;
    // std::unique joins neighbours only, so a value may come back later: 1, 1, 0, 1 becomes 1, 0,
    // 1.
    ref.erase(std::unique(ref.begin(), ref.end()), ref.end());
    const int r = qv::nuniq(dst.data(), src.data(), n);
    // This has to be an ASSERT, because r bounds the iterators and loops below.
    ASSERT_EQ(r, static_cast<int>(ref.size()));
    EXPECT_EQ(ivec(dst.begin(), dst.begin() + r), ref);
    ASSERT_EQ(qv::nouniq(cnt.data(), dst2.data(), src.data(), n), r);
    EXPECT_EQ(ivec(dst2.begin(), dst2.begin() + r), ref);
    // pos walks through src run by run. Each count must cover only equal elements, and ending at n
    // shows that the counts leave nothing out.
    int pos = 0;
    for (int q = 0; q < r; q++) {
      for (int k = 0; k < cnt[q]; k++) EXPECT_EQ(src[pos + k], ref[q]);
      pos += cnt[q];
    }
    EXPECT_EQ(pos, n);
  }
  const ivec src = {2, 2, 5};
  ivec dst(3), cnt(3);
  EXPECT_EQ(qv::nouniq(cnt.data(), dst.data(), src.data(), 3), 2);
  EXPECT_EQ(dst[0], 2);
  EXPECT_EQ(dst[1], 5);
  EXPECT_EQ(cnt[0], 2);
  EXPECT_EQ(cnt[1], 1);
  EXPECT_EQ(qv::nuniq(dst.data(), src.data(), 0), 0);
  EXPECT_EQ(qv::nouniq(cnt.data(), dst.data(), src.data(), -4), 0);
}

TEST(MergeIndex, UnionAgainstStdSetUnion) {
  std::mt19937 gen(27);
  for (int na : {0, 1, 5, 20})
    for (int nb : {0, 3, 20}) {
      ivec a(na), b(nb);
      for (auto& x : a) x = static_cast<int32_t>(gen() % 15);
      for (auto& x : b) x = static_cast<int32_t>(gen() % 15);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ivec ref;
      std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(ref));
      // The union can never be longer than na + nb; the extra element keeps the buffer non-empty
      // when both inputs are empty.
      ivec dst(na + nb + 1);
      // Starting from -1 shows that merge_index writes the count even when the union is empty.
      int count = -1;
      qv::merge_index(dst.data(), a.data(), b.data(), &count, na, nb);
      ASSERT_EQ(count, static_cast<int>(ref.size()));
      EXPECT_EQ(ivec(dst.begin(), dst.begin() + count), ref);
    }
  // A repeated value appears as often as in the input that has more of it: 3 occurs twice in a and
  // once in b, so twice in the result.
  const ivec a = {1, 3, 3}, b = {3, 4};
  ivec dst(5);
  int count = 0;
  qv::merge_index(dst.data(), a.data(), b.data(), &count, 3, 2);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(ivec(dst.begin(), dst.begin() + 4), (ivec{1, 3, 3, 4}));
}

TEST(Iord, DescendingExchangeSort) {
  std::mt19937 gen(28);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {0, 1, 2, 9, 50}) {
    dvec v(n);
    for (auto& x : v) x = u(gen);
    ivec idx(n), ref(n);
    std::iota(ref.begin(), ref.end(), 0);
    std::sort(ref.begin(), ref.end(), [&](int32_t x, int32_t y) { return v[x] > v[y]; });
    qv::iord(v.data(), idx.data(), n);
    EXPECT_EQ(idx, ref);
  }
  // Hand-worked ties: (1, 3, 2, 3) -> (1, 3, 2, 0); (5, 5) is never exchanged.
  const dvec v = {1, 3, 2, 3}, w = {5, 5};
  ivec idx(4);
  qv::iord(v.data(), idx.data(), 4);
  EXPECT_EQ(idx, (ivec{1, 3, 2, 0}));
  qv::iord(w.data(), idx.data(), 2);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 1);
}

TEST(Swap2x2m, IsTheSymmetricTransposition) {
  const int n = 6;
  // Packed lower triangle, 21 elements for n = 6. All values differ, so any element that lands in
  // the wrong place is seen.
  dvec A0(n * (n + 1) / 2);
  for (size_t k = 0; k < A0.size(); k++) A0[k] = static_cast<double>(k) + 1;
  for (auto [p, q] : {std::pair{0, 1}, std::pair{0, 5}, std::pair{1, 4}, std::pair{3, 4}, std::pair{2, 5}}) {
    SCOPED_TRACE(testing::Message() << p << ", " << q);
    dvec A = A0;
    qv::swap2x2m(A.data(), p, q, n);
    // Exchanged indices may turn a lower element into an upper one, so pk is called in either
    // order here: with p = 0, q = 5 the element (5, 1) comes from (0, 1).
    auto perm = [&](int i) { return i == p ? q : i == q ? p : i; };
    for (int r = 0; r < n; r++)
      for (int t = 0; t <= r; t++) EXPECT_EQ(A[pk(r, t)], A0[pk(perm(r), perm(t))]) << r << " " << t;
    qv::swap2x2m(A.data(), p, q, n);
    EXPECT_EQ(A, A0);
  }
}

TEST(Reordm, HandWorkedCase) {
  // [[1, 0, 5], [0, 2, 7], [5, 7, 3]]: column 0 has its nonzero in row 2;
  // exchanging indices 1 and 2 brings it up to row 1.
  dvec A = {1, 0, 2, 5, 7, 3};
  qv::reordm(A.data(), nullptr, 3);
  // Rows and columns move together: the diagonal 1, 2, 3 becomes 1, 3, 2, while the 7 that couples
  // the two exchanged indices stays in place.
  EXPECT_EQ(A, (dvec{1, 5, 3, 0, 7, 2}));
}

TEST(Reordm, IsASymmetricPermutation) {
  // Values that name their original pair: A(r, t) = 100 (r + 1) + (t + 1) for
  // r >= t where nonzero, so the result shows which index went where.
  std::mt19937 gen(29);
  for (int n : {0, 1, 2, 5, 9, 14}) {
    for (int trial = 0; trial < 10; trial++) {
      dvec A0(n * (n + 1) / 2, 0.0);
      for (int r = 0; r < n; r++)
        for (int t = 0; t <= r; t++)
          if (r == t || gen() % 3 == 0) A0[pk(r, t)] = 100.0 * (r + 1) + (t + 1);
      dvec A = A0;
      qv::reordm(A.data(), nullptr, n);
      ivec perm(n);  // new index i holds old index perm[i]
      // The diagonal is never zero and holds 101 (r + 1), so the remainder by 100 names the old
      // index: 505 gives 5 - 1 = 4. This works while n stays below 100.
      for (int i = 0; i < n; i++) perm[i] = static_cast<int>(A[pk(i, i)]) % 100 - 1;
      // Must hold before perm is used as an index below.
      ASSERT_TRUE(is_permutation_of_iota(perm));
      for (int r = 0; r < n; r++)
        for (int t = 0; t <= r; t++) EXPECT_EQ(A[pk(r, t)], A0[pk(perm[r], perm[t])]);
      // Brute force of the aim: in column 0 no zero lies above a nonzero below the diagonal.
      bool seen_zero = false;
      for (int r = 1; r < n; r++) {
        if (A[pk(r, 0)] == 0) {
          seen_zero = true;
        } else {
          EXPECT_FALSE(seen_zero) << "column 0, row " << r;
        }
      }
    }
  }
}

}  // namespace
