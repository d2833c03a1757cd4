// Sparse index lists against brute-force sets: the threshold builders (a
// value equal to the threshold passes), the list products, the process
// assignment and the block sums of |C|.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "kernel_fixture.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {
namespace {

// Returns the valid part of row r in a table of stride S; what lies behind count[r] is left out of
// the comparison.
std::vector<int> row(const std::vector<int32_t>& list, const std::vector<int32_t>& count, int r, int S) {
  return std::vector<int>(list.begin() + r * S, list.begin() + r * S + count[r]);
}

// Blocks of widths 2, 1, 3, 2 over 8 functions.
const std::vector<int32_t> kOffSparseLists = {0, 2, 3, 6, 8};
constexpr int kBlocksSparseLists = 4, kNSparseLists = 8;

// An orbital belongs to a block if its largest |C| over the functions of that block reaches the
// threshold.
TEST_F(FittedKernel, CoefficientPatternKeepsEqualValues) {
  const int no = 5;
  std::vector<double> C = waves(0.3, kNSparseLists * no);
  for (double& c : C) c *= 0.5;
  const double thr = 0.3;
  // The negative sign checks that the absolute value is compared. With the other two functions of
  // the block set to 0.1, this element alone decides, and a strict comparison would drop the
  // orbital.
  C[3 * kNSparseLists + 4] = -thr;  // orbital 3 on block 2: exactly the threshold
  for (int f = 3; f < 6; ++f)
    if (f != 4) C[3 * kNSparseLists + f] = 0.1;
  // The filler -7 is no valid index or count, so an entry that was never written cannot pass for a
  // result.
  std::vector<int32_t> list(kBlocksSparseLists * no, -7), count(kBlocksSparseLists, -7);
  index_Cno(C.data(), kOffSparseLists.data(), list.data(), count.data(), kBlocksSparseLists, no, thr);
  for (int a = 0; a < kBlocksSparseLists; ++a) {
    std::vector<int> want;
    for (int o = 0; o < no; ++o) {
      double m = 0.0;
      for (int f = kOffSparseLists[a]; f < kOffSparseLists[a + 1]; ++f) m = std::fmax(m, std::fabs(C[o * kNSparseLists + f]));
      if (m >= thr) want.push_back(o);
    }
    EXPECT_EQ(row(list, count, a, no), want) << "block " << a;
  }
  const auto r2 = row(list, count, 2, no);
  EXPECT_NE(std::find(r2.begin(), r2.end(), 3), r2.end()) << "orbital 3 at the threshold listed";
  // No blocks: nothing touched.
  std::vector<int32_t> untouched(2, -5);
  index_Cno(C.data(), kOffSparseLists.data(), untouched.data(), untouched.data() + 1, 0, no, thr);
  EXPECT_EQ(untouched[1], -5);
}

// The criterion here is the sum of squares over a block against the squared threshold, first for a
// rectangular matrix and then for a packed symmetric one.
TEST_F(FittedKernel, BlockNormPatterns) {
  // Column blocks of widths 1, 2, 2 over 5 columns; a 8 x 5 matrix.
  const std::vector<int32_t> offC = {0, 1, 3, 5};
  std::vector<double> C = waves(1.1, kNSparseLists * 5);
  for (int j = 1; j < 3; ++j)
    for (int mu = 2; mu < 3; ++mu) C[j * kNSparseLists + mu] = 0.0;
  // Columns 1 and 2 were cleared on function 2, so this is the only nonzero element of the block.
  // Both 0.25 and its square are exact in binary, which makes the test for equality reliable.
  C[1 * kNSparseLists + 2] = 0.25;  // block (1, 1): sum of squares exactly 0.0625
  // Puts column block 0 into the list as well (0.81 against 0.0625), so that column block 1 is
  // expected as the second entry of the row.
  C[0 * kNSparseLists + 2] = 0.9;
  const double thr = 0.25;
  std::vector<int32_t> list(kBlocksSparseLists * 3), count(kBlocksSparseLists);
  index_Cnn(C.data(), kOffSparseLists.data(), offC.data(), list.data(), count.data(), kBlocksSparseLists, 3, thr);
  for (int r = 0; r < kBlocksSparseLists; ++r) {
    std::vector<int> want;
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (int j = offC[c]; j < offC[c + 1]; ++j)
        for (int mu = kOffSparseLists[r]; mu < kOffSparseLists[r + 1]; ++mu) s += C[j * kNSparseLists + mu] * C[j * kNSparseLists + mu];
      if (s >= thr * thr) want.push_back(c);
    }
    EXPECT_EQ(row(list, count, r, 3), want);
  }
  EXPECT_EQ(row(list, count, 1, 3)[0], 0);
  EXPECT_EQ(row(list, count, 1, 3)[1], 1) << "block norm equal to the threshold listed";
  // Packed symmetric: both triangles read through the packed index.
  std::vector<double> S = waves(2.0, kNSparseLists * (kNSparseLists + 1) / 2);
  for (double& s : S) s *= 0.3;
  std::vector<int32_t> slist(kBlocksSparseLists * kBlocksSparseLists), scount(kBlocksSparseLists);
  index_Snn(S.data(), kOffSparseLists.data(), slist.data(), scount.data(), kBlocksSparseLists, 0.5);
  for (int r = 0; r < kBlocksSparseLists; ++r) {
    std::vector<int> want;
    for (int c = 0; c < kBlocksSparseLists; ++c) {
      double s = 0.0;
      for (int i = kOffSparseLists[r]; i < kOffSparseLists[r + 1]; ++i)
        for (int j = kOffSparseLists[c]; j < kOffSparseLists[c + 1]; ++j) s += S[pk(i, j)] * S[pk(i, j)];
      // Both indices run over the full block, so in a diagonal block each off-diagonal element
      // counts twice.
      if (s >= 0.25) want.push_back(c);
    }
    EXPECT_EQ(row(slist, scount, r, kBlocksSparseLists), want);
    for (int c = 0; c < kBlocksSparseLists; ++c) {  // the pattern is symmetric
      const auto rr = row(slist, scount, r, kBlocksSparseLists);
      const bool has = std::find(rr.begin(), rr.end(), c) != rr.end();
      // Checking c < r covers each pair of different blocks once.
      if (c < r) {
        const auto rc = row(slist, scount, c, kBlocksSparseLists);
        EXPECT_EQ(has, std::find(rc.begin(), rc.end(), r) != rc.end());
      }
    }
  }
}

TEST_F(FittedKernel, ElementPatternEndsShortRows) {
  const int n = 4;
  std::vector<double> F(n * (n + 1) / 2, 1.0);
  std::vector<int32_t> list(n * n, 9), count(n);
  // Every row is full here, with count n, and has no room for an end mark.
  index_Foo(F.data(), list.data(), count.data(), n, 1.0);  // all equal to thr
  for (int r = 0; r < n; ++r) EXPECT_EQ(row(list, count, r, n), (std::vector<int>{0, 1, 2, 3}));
  for (double& f : F) f = 0.0;
  // One packed element stands for (2, 0) and (0, 2), so rows 0 and 2 list each other and row 1
  // stays empty. The entry behind the last valid one is -1, even at the start of an empty row.
  F[pk(2, 0)] = -2.0;
  index_Foo(F.data(), list.data(), count.data(), n, 1.0);
  EXPECT_EQ(count[1], 0);
  EXPECT_EQ(list[1 * n], -1);
  EXPECT_EQ(row(list, count, 0, n), std::vector<int>{2});
  EXPECT_EQ(list[0 * n + 1], -1);
  EXPECT_EQ(row(list, count, 2, n), std::vector<int>{0});
}

// Row j of the product collects A(k) over all k whose B(k) contains j. For j = 1 these are k = 0
// and 2, giving 0 .. 4; j = 0 occurs only with the empty A(1) and gets an empty row.
TEST_F(FittedKernel, ListProductsEqualTheSetProducts) {
  // nK = 4 lists over nI = 5 and nJ = 6.
  const int nI = 5, nJ = 6, nK = 4;
  const std::vector<std::vector<int>> A = {{0, 3}, {}, {1, 2, 4}, {3}};
  const std::vector<std::vector<int>> B = {{1, 5}, {0, 2}, {1}, {4, 5}};
  std::vector<int32_t> Al(nK * nI), Ac(nK), Bl(nK * nJ), Bc(nK);
  for (int k = 0; k < nK; ++k) {
    Ac[k] = static_cast<int>(A[k].size());
    Bc[k] = static_cast<int>(B[k].size());
    for (size_t t = 0; t < A[k].size(); ++t) Al[k * nI + t] = A[k][t];
    for (size_t t = 0; t < B[k].size(); ++t) Bl[k * nJ + t] = B[k][t];
  }
  // A set drops duplicates and sorts, so the kernels must return each index once and in ascending
  // order.
  std::vector<std::set<int>> want(nJ);
  for (int k = 0; k < nK; ++k)
    for (int j : B[k])
      for (int i : A[k]) want[j].insert(i);
  std::vector<int32_t> out(nI * nJ), oc(nJ), out2(nI * nJ), oc2(nJ);
  index_AikBjk(out.data(), oc.data(), Al.data(), Ac.data(), Bl.data(), Bc.data(), nI, nJ, nK);
  index_Rmo(out2.data(), oc2.data(), Al.data(), Ac.data(), Bl.data(), Bc.data(), nI, nJ, nK);
  for (int j = 0; j < nJ; ++j) {
    const std::vector<int> w(want[j].begin(), want[j].end());
    EXPECT_EQ(row(out, oc, j, nI), w) << j;
    EXPECT_EQ(row(out2, oc2, j, nI), w) << j;
  }
  // Union of B(k) over k in a per-row list (stride 3).
  const std::vector<std::vector<int>> R = {{0, 2}, {}, {1, 3}};
  std::vector<int32_t> Rl(3 * 3), Rc(3);
  for (int i = 0; i < 3; ++i) {
    Rc[i] = static_cast<int>(R[i].size());
    for (size_t t = 0; t < R[i].size(); ++t) Rl[i * 3 + t] = R[i][t];
  }
  std::vector<int32_t> u(3 * nJ), uc(3);
  // Here the outer list selects the k directly: row 0 joins B(0) and B(2), where the shared 1
  // appears once, and row 2 joins B(1) and B(3).
  index_AikBkj(u.data(), uc.data(), Bl.data(), Bc.data(), Rl.data(), Rc.data(), nJ, 3, 3);
  EXPECT_EQ(row(u, uc, 0, nJ), (std::vector<int>{1, 5}));
  EXPECT_EQ(uc[1], 0);
  EXPECT_EQ(row(u, uc, 2, nJ), (std::vector<int>{0, 2, 4, 5}));
  // Owners of the lists that hold each item.
  const std::vector<int32_t> owner = {2, 0, 2, 1};
  std::vector<int32_t> o(nJ * 3), occ(nJ);
  index_Rno(o.data(), occ.data(), Bl.data(), Bc.data(), owner.data(), nK, 3, nJ);
  // Item 1 is in lists 0 and 2, both owned by process 2, and names it once. Item 5 is in lists 0
  // and 3 and gets 1 and 2 in ascending order; item 3 is in no list.
  const std::vector<std::vector<int>> wo = {{0}, {2}, {0}, {}, {1}, {1, 2}};
  for (int y = 0; y < nJ; ++y) EXPECT_EQ(row(o, occ, y, 3), wo[y]) << y;
}

TEST_F(FittedKernel, ProcessAssignment) {
  int32_t owner[6];
  const int32_t one[2] = {5, 7};
  // One item on two processes stays with process 0 although process 1 holds more of it (7 against
  // 5): there is no second item to exchange it with.
  divide_np(one, owner, 1, 2);
  EXPECT_EQ(owner[0], 0);
  const std::vector<int32_t> flat(3 * 6, 4);
  divide_np(flat.data(), owner, 6, 3);
  // With equal weights no exchange gains anything, so the round-robin start remains.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(owner[i], i % 3);
  // Two items, each held by the other process of round-robin: exchanged.
  const int32_t W[4] = {0, 9, 8, 0};  // W[p n + i]
  // Round-robin would keep W(0, 0) + W(1, 1) = 0 local, the exchange keeps 8 + 9 = 17.
  divide_np(W, owner, 2, 2);
  EXPECT_EQ(owner[0], 1);
  EXPECT_EQ(owner[1], 0);
  // A general case keeps the counts per process and keeps more data local.
  std::vector<int32_t> G(3 * 6);
  for (int k = 0; k < 18; ++k) G[k] = static_cast<int32_t>(50 + 49 * wave(0.4, k));
  divide_np(G.data(), owner, 6, 3);
  int per[3] = {0, 0, 0};
  int64_t kept = 0, robin = 0;
  for (int i = 0; i < 6; ++i) {
    ++per[owner[i]];
    // Sums the weight that already lies on the assigned process; robin is the same sum for the
    // plain i % 3 assignment.
    kept += G[owner[i] * 6 + i];
    robin += G[(i % 3) * 6 + i];
  }
  EXPECT_EQ(per[0], 2);
  EXPECT_EQ(per[1], 2);
  EXPECT_EQ(per[2], 2);
  // Asks only for no loss against round-robin, not for the best possible assignment.
  EXPECT_GE(kept, robin);
}

// The value per orbital and block is the sum of |C| over the functions of the block, not the
// largest one, stored orbital by orbital with one entry per block.
TEST_F(FittedKernel, BlockSumsOfAbsoluteCoefficients) {
  const int no = 3;
  const std::vector<double> C = waves(0.9, kNSparseLists * no);
  std::vector<double> d(no * kBlocksSparseLists);
  max_Cno(d.data(), C.data(), kOffSparseLists.data(), kBlocksSparseLists, no);
  for (int o = 0; o < no; ++o)
    for (int a = 0; a < kBlocksSparseLists; ++a) {
      double s = 0.0;
      for (int f = kOffSparseLists[a]; f < kOffSparseLists[a + 1]; ++f) s += std::fabs(C[o * kNSparseLists + f]);
      EXPECT_DOUBLE_EQ(d[o * kBlocksSparseLists + a], s);
    }
}

}  // namespace
}  // namespace qv
