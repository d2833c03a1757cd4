// Sparse coefficient blocks and sub-block movers against element-by-element
// references over the global function lists of each compressed space.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel_fixture.hpp"
#include "scf/ri/sparse_blocks.hpp"

namespace qv {
namespace {

// Blocks of widths 2, 1, 3, 2 over 8 functions; 5 orbitals.
const std::vector<int32_t> kOff = {0, 2, 3, 6, 8};
constexpr int kBlocks = 4, kN = 8, kNo = 5;
// Orbital rows per block (stride kNo); block 1 lists nothing.
const std::vector<int32_t> kList = {0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 4, 0, 0, 0, 0};
// Number of valid entries per block. The zeros behind them in kList are padding and do not mean
// orbital 0.
const std::vector<int32_t> kCount = {3, 0, 4, 1};

bool listed(int a, int o) {
  for (int t = 0; t < kCount[a]; ++t)
    if (kList[a * kNo + t] == o) return true;
  return false;
}
// Finds the block whose half-open range holds mu, which must stay below kN or the scan runs past
// kOff. For mu = 4 it passes the ends 2 and 3, stops at 6 and returns block 2.
int block_of(int mu) {
  int a = 0;
  while (kOff[a + 1] <= mu) ++a;
  return a;
}

// Takes one matrix through packing, unpacking, gathering and adding. Dense C is stored orbital by
// orbital with kN functions each, while a packed block is stored function by function with its
// listed orbitals running fastest.
TEST_F(FittedKernel, CoefficientBlocksPackGatherAndAdd) {
  std::vector<double> C = waves(0.2, kN * kNo), store(kN * kNo, -1.0);
  double* ptr[kBlocks];
  // Only the first pointer is set here. Packing derives the others from the block widths and list
  // lengths, and the later calls rely on them.
  ptr[0] = store.data();
  sparse_Cno(C.data(), ptr, kOff.data(), kList.data(), kCount.data(), kBlocks, kNo, 1);
  // Block 0 stores 2 functions times 3 orbitals, block 1 nothing and block 2 3 times 4, so block 3
  // starts at element 18.
  EXPECT_EQ(ptr[3] - ptr[0], 2 * 3 + 0 + 3 * 4);
  // Block 2 lists orbitals 1, 2, 3, 4, which puts orbital 3 in column 2 of a row of four.
  EXPECT_EQ(ptr[2][1 * 4 + 2], C[3 * kN + 4]);  // block 2, function 1, orbital 3
  // Unpacking into a cleared matrix restores exactly the listed elements.
  std::vector<double> D(kN * kNo, 0.0);
  sparse_Cno(D.data(), ptr, kOff.data(), kList.data(), kCount.data(), kBlocks, kNo, 0);
  for (int o = 0; o < kNo; ++o)
    for (int mu = 0; mu < kN; ++mu) EXPECT_EQ(D[o * kN + mu], listed(block_of(mu), o) ? C[o * kN + mu] : 0.0);
  // Gather over targets {0, 3, 4} and blocks {3, 1, 2}.
  const std::vector<int32_t> targets = {0, 3, 4}, blocks = {3, 1, 2};
  // The gathered rows follow the order of the block list, not the function order: 6, 7, 2, 3, 4,
  // 5.
  std::vector<int> rows;
  for (int b : blocks)
    for (int mu = kOff[b]; mu < kOff[b + 1]; ++mu) rows.push_back(mu);
  // The filler 7.0 makes sure that move_Con writes zeros for unlisted pairs instead of skipping
  // them.
  std::vector<double> G(rows.size() * 3, 7.0);
  move_Con(G.data(), ptr, kOff.data(), kList.data(), kCount.data(), targets.data(), blocks.data(), 3, 3, kNo);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int t = 0; t < 3; ++t)
      EXPECT_EQ(G[r * 3 + t], listed(block_of(rows[r]), targets[t]) ? C[targets[t] * kN + rows[r]] : 0.0);
  // Adding the gathered matrix back doubles the listed elements it reached.
  add_Con(G.data(), ptr, kOff.data(), kList.data(), kCount.data(), targets.data(), blocks.data(), 3, 3, kNo);
  std::fill(D.begin(), D.end(), 0.0);
  sparse_Cno(D.data(), ptr, kOff.data(), kList.data(), kCount.data(), kBlocks, kNo, 0);
  for (int o = 0; o < kNo; ++o)
    for (int mu = 0; mu < kN; ++mu) {
      // An element doubles only if its block was gathered, its orbital was a target and the pair
      // is listed. Orbital 3 doubles in block 2 but not in block 0, which was not gathered.
      const bool reached = std::count(rows.begin(), rows.end(), mu) && std::count(targets.begin(), targets.end(), o);
      const double want = listed(block_of(mu), o) ? (reached ? 2.0 : 1.0) * C[o * kN + mu] : 0.0;
      EXPECT_EQ(D[o * kN + mu], want);
    }
}

// Same cycle with the columns grouped into blocks too: a list entry now names a column block, and
// a packed row joins all columns of the listed blocks.
TEST_F(FittedKernel, ColumnBlockFormPackGatherAndAdd) {
  // Column blocks of widths 1, 2, 2 (5 columns); row-block lists stride 3.
  const std::vector<int32_t> offC = {0, 1, 3, 5};
  const std::vector<int32_t> list = {0, 2, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0};
  const std::vector<int32_t> count = {2, 1, 3, 0};
  auto has = [&](int r, int c) {
    for (int t = 0; t < count[r]; ++t)
      if (list[r * 3 + t] == c) return true;
    return false;
  };
  auto cblock = [&](int j) { return j < 1 ? 0 : j < 3 ? 1 : 2; };
  std::vector<double> C = waves(0.5, kN * 5), store(kN * 5);
  double* ptr[kBlocks];
  ptr[0] = store.data();
  sparse_Cnn(C.data(), ptr, kOff.data(), offC.data(), list.data(), count.data(), kBlocks, 3, 1);
  // Row block 0 (2 rows) over columns {0} + {3, 4}: element (1, 2) is C(1, 4).
  EXPECT_EQ(ptr[0][1 * 3 + 2], C[4 * kN + 1]);
  const std::vector<int32_t> targets = {1, 2}, blocks = {0, 2};
  const std::vector<int> rows = {0, 1, 3, 4, 5}, cols = {1, 2, 3, 4};
  std::vector<double> G(rows.size() * cols.size(), 3.0);
  // The order of the offset tables differs between the calls: sparse_Cnn takes the row offsets
  // first, move_Cnn and add_Cnn the column offsets. Both have the same type, so the compiler
  // accepts a swap.
  move_Cnn(G.data(), ptr, offC.data(), kOff.data(), list.data(), count.data(), targets.data(), blocks.data(), 2, 2, 3);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c)
      EXPECT_EQ(G[r * cols.size() + c], has(block_of(rows[r]), cblock(cols[c])) ? C[cols[c] * kN + rows[r]] : 0.0);
  add_Cnn(G.data(), ptr, offC.data(), kOff.data(), list.data(), count.data(), targets.data(), blocks.data(), 2, 2, 3);
  std::vector<double> D(kN * 5, 0.0);
  sparse_Cnn(D.data(), ptr, kOff.data(), offC.data(), list.data(), count.data(), kBlocks, 3, 0);
  for (int j = 0; j < 5; ++j)
    for (int mu = 0; mu < kN; ++mu) {
      const bool reached = std::count(rows.begin(), rows.end(), mu) && std::count(cols.begin(), cols.end(), j);
      const double want = has(block_of(mu), cblock(j)) ? (reached ? 2.0 : 1.0) * C[j * kN + mu] : 0.0;
      EXPECT_EQ(D[j * kN + mu], want) << mu << " " << j;
    }
  // Per-row element storage of a packed matrix.
  const int n = 3;
  std::vector<double> F = waves(0.1, 6), Fs(9), F2(6, 0.0);
  const std::vector<int32_t> fl = {0, 2, 0, 1, 0, 0, 0, 1, 2}, fc = {2, 1, 3};
  // Row pointers again follow from the counts 2, 1, 3: row 1 starts at element 2 and row 2 at
  // element 3.
  double* fp[n];
  fp[0] = Fs.data();
  sparse_Foo(F.data(), fp, fl.data(), fc.data(), n, 1);
  EXPECT_EQ(fp[1][0], F[pk(1, 1)]);
  EXPECT_EQ(fp[2][0], F[pk(2, 0)]);
  sparse_Foo(F2.data(), fp, fl.data(), fc.data(), n, 0);
  // Element (1, 0) is the one value in neither of its two rows' lists, so it stays zero. Element
  // (2, 1) is listed by row 2 alone and still comes back.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(F2[pk(i, j)], (i == 1 && j == 0) ? 0.0 : F[pk(i, j)]);
}

TEST_F(FittedKernel, TwoListMerges) {
  const std::vector<int32_t> listD = {0, 2, 3}, listS = {1, 2, 3};  // common blocks 2, 3
  // The lists expand to functions 0, 1, 3 .. 7 and 2 .. 7, so a common function sits at different
  // positions: function 3 is at position 2 in D and 1 in S.
  const std::vector<int> fD = functions(kOff, listD.data(), 3), fS = functions(kOff, listS.data(), 3);
  const int nD = static_cast<int>(fD.size()), nS = static_cast<int>(fS.size());
  // Position of a global function within an expanded list, or -1 if the list lacks it; the
  // references below use it in place of a merge.
  auto pos = [](const std::vector<int>& f, int g) {
    const auto it = std::find(f.begin(), f.end(), g);
    return it == f.end() ? -1 : static_cast<int>(it - f.begin());
  };
  // Square blocks.
  const std::vector<double> src = waves(0.7, nS * nS);
  // A nonzero start shows both that the scaled source is added and that rows and columns missing
  // from S keep their values.
  std::vector<double> dst = waves(1.7, nD * nD), want = dst;
  for (int r = 0; r < nD; ++r)
    for (int c = 0; c < nD; ++c)
      if (pos(fS, fD[r]) >= 0 && pos(fS, fD[c]) >= 0) want[r * nD + c] += 0.5 * src[pos(fS, fD[r]) * nS + pos(fS, fD[c])];
  add_Rnn(dst.data(), src.data(), kOff.data(), listD.data(), listS.data(), 3, 0.5, 3);
  for (int k = 0; k < nD * nD; ++k) EXPECT_DOUBLE_EQ(dst[k], want[k]);
  // Rows of width 2 grouped by blocks; the interval copy between two tables.
  const std::vector<double> rs = waves(0.3, nS * 2);
  std::vector<double> rd(nD * 2, 1.0), rw = rd;
  for (int r = 0; r < nD; ++r)
    if (pos(fS, fD[r]) >= 0)
      for (int c = 0; c < 2; ++c) rw[r * 2 + c] += rs[pos(fS, fD[r]) * 2 + c];
  add_Rmn(rd.data(), rs.data(), kOff.data(), listD.data(), listS.data(), 2, 3, 3);
  EXPECT_EQ(rd, rw);
  // move_ni between two tables: S in blocks of 4 over the same 8 functions.
  const std::vector<int32_t> offS = {0, 4, 8}, listS2 = {1};  // functions 4 .. 7
  // Block 2 of D covers functions 3 .. 5 and is cut by the S boundary at 4. Function 3 therefore
  // keeps -1, while 4 and 5 receive 10 and 11.
  const std::vector<double> vs = {10, 11, 12, 13};
  std::vector<double> vd(nD, -1.0), vw = vd;
  for (int r = 0; r < nD; ++r)
    if (fD[r] >= 4) vw[r] = vs[fD[r] - 4];
  move_ni(vd.data(), vs.data(), kOff.data(), offS.data(), listD.data(), listS2.data(), 3, 1);
  EXPECT_EQ(vd, vw);
  // The same per row, on the rows common to {0, 2, 5} and {2, 3, 5}.
  const std::vector<int32_t> rowsD = {0, 2, 5}, rowsS = {2, 3, 5};
  std::vector<double> md(3 * nD, -1.0), ms(3 * 4), mw = md;
  for (int k = 0; k < 12; ++k) ms[k] = k;
  for (int r = 0; r < nD; ++r)
    if (fD[r] >= 4) {
      // Row 2 is second in D and first in S, row 5 is third in both; row 0 exists in D only and
      // stays at -1.
      mw[1 * nD + r] = ms[0 * 4 + fD[r] - 4];
      mw[2 * nD + r] = ms[2 * 4 + fD[r] - 4];
    }
  move_Rmo(md.data(), ms.data(), kOff.data(), offS.data(), listD.data(), listS2.data(), rowsD.data(), rowsS.data(), 3, 1,
           3, 3, nD, 4);
  EXPECT_EQ(md, mw);
  // Element forms: single indices.
  const std::vector<int32_t> eD = {1, 4, 6}, eS = {0, 4, 6, 9};  // 9: beyond every entry of eD
  const std::vector<double> es = waves(0.8, 16);
  std::vector<double> ed(9, 0.0), ew(9, 0.0);
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 4; ++i)
        for (int l = 0; l < 4; ++l)
          if (eD[j] == eS[i] && eD[k] == eS[l]) ew[j * 3 + k] += 2.0 * es[i * 4 + l];
  // Only 4 and 6 are common, at positions 1, 2 of both lists, so four of the nine elements change,
  // each by twice its source value.
  add_Rvv(ed.data(), es.data(), eD.data(), eS.data(), 3, 4, 2.0);
  EXPECT_EQ(ed, ew);
  std::vector<double> vr(3 * 2, 0.0);
  add_Rmv(vr.data(), es.data(), eD.data(), eS.data(), 2, 3, 4);
  // Here es is read as rows of width 2. Entries 4 and 6 are source rows 1 and 2, which gives es[2]
  // .. es[5]; entry 1 has no source row and stays zero.
  EXPECT_EQ(vr, (std::vector<double>{0, 0, es[2], es[3], es[4], es[5]}));
}

// Copies between a packed symmetric matrix and the smaller one over selected functions, then adds
// rectangles into packed storage, where (i, j) and (j, i) share one slot.
TEST_F(FittedKernel, PackedSubMatrices) {
  const std::vector<int32_t> list = {0, 2, 3};
  const std::vector<int> f = functions(kOff, list.data(), 3);
  const int n = static_cast<int>(f.size());
  const std::vector<double> A = waves(0.6, kN * (kN + 1) / 2);
  std::vector<double> Ac(n * (n + 1) / 2);
  extract_Amm(A.data(), Ac.data(), kOff.data(), list.data(), 3);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) EXPECT_EQ(Ac[pk(r, c)], A[pk(f[r], f[c])]);
  std::vector<double> B(kN * (kN + 1) / 2, 1.0);
  add_Amm(B.data(), Ac.data(), kOff.data(), list.data(), 3);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      const bool in = std::count(f.begin(), f.end(), i) && std::count(f.begin(), f.end(), j);
      EXPECT_EQ(B[pk(i, j)], 1.0 + (in ? A[pk(i, j)] : 0.0));
    }
  const std::vector<int32_t> one = {5, 1, 7};
  std::vector<double> Ak(6);
  extract_Akk(A.data(), Ak.data(), one.data(), 3);
  // The index list is not ascending: positions 2 and 0 mean functions 7 and 5, so the result
  // follows list positions.
  EXPECT_EQ(Ak[pk(2, 0)], A[pk(7, 5)]);
  EXPECT_EQ(Ak[pk(1, 1)], A[pk(1, 1)]);
  std::vector<double> v(n);
  const std::vector<double> x = waves(0.2, kN);
  extract_am(x.data(), v.data(), kOff.data(), list.data(), 3);
  for (int r = 0; r < n; ++r) EXPECT_EQ(v[r], x[f[r]]);
  // Rectangles: blocks (I, J) and (J, I) of a dense D added give D + D^T;
  // the diagonal block (I, I) alone gives the same on that block.
  const std::vector<int32_t> I = {2}, J = {0, 3};
  std::vector<double> D(kN * kN);
  // D is filled without symmetry, so a missing or transposed contribution changes the sum.
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) D[i * kN + j] = wave(0.9, i * kN + j);
  auto rect = [&](const std::vector<int32_t>& rowsL, const std::vector<int32_t>& colsL) {
    const auto fr = functions(kOff, rowsL.data(), static_cast<int>(rowsL.size()));
    const auto fc = functions(kOff, colsL.data(), static_cast<int>(colsL.size()));
    std::vector<double> R;
    for (int r : fr)
      for (int c : fc) R.push_back(D[r * kN + c]);
    return R;
  };
  std::vector<double> P(kN * (kN + 1) / 2, 0.0);
  for (const auto& pr : {std::pair{I, J}, std::pair{J, I}, std::pair{I, I}}) {
    const auto R = rect(pr.first, pr.second);
    // Column list and count come before the row ones, although R itself is stored row by row.
    add_Aij(P.data(), R.data(), kOff.data(), pr.second.data(), pr.first.data(), static_cast<int>(pr.second.size()),
            static_cast<int>(pr.first.size()));
  }
  const std::vector<int> fI = functions(kOff, I.data(), 1), fJ = functions(kOff, J.data(), 2);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      const bool inI = std::count(fI.begin(), fI.end(), i), jnI = std::count(fI.begin(), fI.end(), j);
      const bool inJ = std::count(fJ.begin(), fJ.end(), i), jnJ = std::count(fJ.begin(), fJ.end(), j);
      const bool reached = (inI && (jnJ || jnI)) || (inJ && jnI);
      EXPECT_DOUBLE_EQ(P[pk(i, j)], reached ? D[i * kN + j] + D[j * kN + i] : 0.0) << i << " " << j;
    }
  std::vector<double> E(3 * 4);
  extract_Aij(A.data(), E.data(), kOff.data(), J.data(), I.data(), 2, 1);
  // Some of these elements lie above the diagonal: row 0, column 2 is (3, 6) and has to come from
  // the packed slot of (6, 3).
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(E[r * 4 + c], A[pk(fI[r], fJ[c])]);
}

}  // namespace
}  // namespace qv
