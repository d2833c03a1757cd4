// Sparse coefficient blocks and sub-block movers (sparse_blocks.hpp). Every
// merge walks its two ascending lists once: the smaller entry advances,
// equal entries match and both advance. Positions in a compressed space are
// running sums of block widths, formed in 64 bits.
// Tests: tests/scf/ri/sparse_blocks_test.cpp.
#include "scf/ri/sparse_blocks.hpp"

#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Block b covers the indices off[b] up to but not including off[b + 1], so off holds one entry
// more than there are blocks. With off = {0, 1, 4, 9}, block 1 is 1 to 3 and has width 3.
inline int width(const int32_t* off, int b) { return off[b + 1] - off[b]; }

// Calls f(i, j) for every match listA[i] == listB[j] in order.
template <class F>
void merge(const int32_t* listA, int nA, const int32_t* listB, int nB, F f) {
  // Both lists must ascend, since an entry once passed is not looked at again. A value repeated in
  // one list matches only as often as it occurs in the other, and an empty list gives no call of
  // f.
  int i = 0, j = 0;
  while (i < nA && j < nB) {
    if (listA[i] < listB[j]) {
      ++i;
    } else if (listB[j] < listA[i]) {
      ++j;
    } else {
      f(i, j);
      ++i;
      ++j;
    }
  }
}

// Start of every listed block in the compressed space, by list position.
template <class F>
void merge_blocks(const int32_t* off, const int32_t* listA, int nA, const int32_t* listB, int nB, F f) {
  int i = 0, j = 0;
  // f receives the starts before the matched block is counted in. With block widths 2, 3, 1, listA
  // = {0, 2} and listB = {2}, block 2 is reported with pa = 2 and pb = 0.
  int64_t pa = 0, pb = 0;
  while (i < nA && j < nB) {
    if (listA[i] < listB[j]) {
      pa += width(off, listA[i++]);
    } else if (listB[j] < listA[i]) {
      pb += width(off, listB[j++]);
    } else {
      f(listA[i], pa, pb);
      pa += width(off, listA[i++]);
      pb += width(off, listB[j++]);
    }
  }
}

}  // namespace

// C is dense with its columns contiguous, off[nA] values each, while block a is packed function by
// function with count[a] values per row. A flag of 1 or more gathers C into the packed store;
// otherwise only the listed elements of C are written back and the rest keep their values. S is
// the stride of list, not the number of entries in use.
void sparse_Cno(double* C, double** ptr, const int32_t* off, const int32_t* list, const int32_t* count, int nA,
                int S, int flag) {
  const int64_t N = off[nA];
  // The caller sets ptr[0] to the start of the storage; the other pointers are derived here in
  // both directions. With off = {0, 2, 5} and count = {2, 1}, block 0 takes 2 * 2 values, so
  // ptr[1] = ptr[0] + 4, and 7 values are used in total.
  double* pos = ptr[0];
  for (int a = 0; a < nA; ++a) {
    ptr[a] = pos;
    const int nf = width(off, a), k = count[a];
    for (int t = 0; t < k; ++t) {
      double* c = C + list[int64_t{a} * S + t] * N + off[a];
      for (int f = 0; f < nf; ++f) {
        if (flag >= 1)
          pos[int64_t{f} * k + t] = c[f];
        else
          c[f] = pos[int64_t{f} * k + t];
      }
    }
    pos += int64_t{nf} * k;
  }
}

// Works as sparse_Cno does, except that list names column blocks of offC, so a packed row holds
// every column of the listed blocks side by side.
void sparse_Cnn(double* C, double** ptr, const int32_t* offR, const int32_t* offC, const int32_t* list,
                const int32_t* count, int nR, int S, int flag) {
  const int64_t N = offR[nR];
  double* pos = ptr[0];
  for (int a = 0; a < nR; ++a) {
    ptr[a] = pos;
    const int32_t* row = list + int64_t{a} * S;
    const int64_t w = count_ni(offC, row, count[a]);
    const int nf = width(offR, a);
    // Runs on across the listed blocks instead of restarting at each one, which makes it the
    // column inside a packed row of length w.
    int64_t col = 0;
    for (int t = 0; t < count[a]; ++t)
      for (int64_t j = offC[row[t]]; j < offC[row[t] + 1]; ++j, ++col) {
        double* c = C + j * N + offR[a];
        for (int f = 0; f < nf; ++f) {
          if (flag >= 1)
            pos[f * w + col] = c[f];
          else
            c[f] = pos[f * w + col];
        }
      }
    pos += nf * w;
  }
}

// Row r of the packed triangle F keeps count[r] listed elements. The stride of list is n itself
// here, so a row has room for every column.
void sparse_Foo(double* F, double** ptr, const int32_t* list, const int32_t* count, int n, int flag) {
  double* pos = ptr[0];
  for (int r = 0; r < n; ++r) {
    ptr[r] = pos;
    for (int t = 0; t < count[r]; ++t) {
      double& f = F[packed_index(r, list[int64_t{r} * n + t])];
      if (flag >= 1)
        pos[t] = f;
      else
        f = pos[t];
    }
    pos += count[r];
  }
}

namespace {

// The walk of move_Con and add_Con: for every block of blocks[] and target
// t, the packed column s of the target when the block lists it, else -1.
template <class F>
void walk_Con(const int32_t* off, const int32_t* list, const int32_t* count, const int32_t* targets,
              const int32_t* blocks, int nT, int nB, int S, F f) {
  // First dense row of the current block. The dense rows follow the order of blocks[], not the
  // position of the block in the full index range.
  int64_t row0 = 0;
  for (int b = 0; b < nB; ++b) {
    const int a = blocks[b];
    const int32_t* row = list + int64_t{a} * S;
    // Restarts for each block because the list row changes, and then only moves forward, so
    // targets must ascend as well. For a list row {1, 4, 6} and targets {0, 4, 5}, f gets -1, 1,
    // -1.
    int s = 0;
    for (int t = 0; t < nT; ++t) {
      while (s < count[a] && row[s] < targets[t]) ++s;
      // s can have reached count[a], so the bound is tested before row[s] is read.
      f(a, row0, t, s < count[a] && row[s] == targets[t] ? s : -1);
    }
    row0 += width(off, a);
  }
}

// The walk of move_Cnn and add_Cnn: per row block and target column block,
// the dense column start, the packed column start (-1 when absent) and the
// packed row length.
template <class F>
void walk_Cnn(const int32_t* offC, const int32_t* list, const int32_t* count, const int32_t* targets,
              const int32_t* blocks, int nT, int nB, int S, const int32_t* offR, F f) {
  int64_t row0 = 0;
  for (int b = 0; b < nB; ++b) {
    const int a = blocks[b];
    const int32_t* row = list + int64_t{a} * S;
    const int64_t w = count_ni(offC, row, count[a]);
    int s = 0;
    // colS grows only by the listed blocks passed, colD by every target, present or not. With
    // widths 2, 3, 1, list row {0, 2} and targets {1, 2}, target 1 gives colD = 0 and -1, and
    // target 2 gives colD = 3 and colS = 2.
    int64_t colS = 0, colD = 0;
    for (int t = 0; t < nT; ++t) {
      while (s < count[a] && row[s] < targets[t]) colS += width(offC, row[s++]);
      f(a, row0, colD, s < count[a] && row[s] == targets[t] ? colS : -1, w, width(offC, targets[t]));
      colD += width(offC, targets[t]);
    }
    row0 += width(offR, a);
  }
}

}  // namespace

void move_Con(double* dst, double* const* ptr, const int32_t* off, const int32_t* list, const int32_t* count,
              const int32_t* targets, const int32_t* blocks, int nT, int nB, int S) {
  walk_Con(off, list, count, targets, blocks, nT, nB, S, [&](int a, int64_t row0, int t, int s) {
    // Absent pairs are written as zero, so every element of the nT-wide dense rows is set and dst
    // needs no clearing beforehand.
    for (int f = 0; f < width(off, a); ++f) dst[(row0 + f) * nT + t] = s >= 0 ? ptr[a][int64_t{f} * count[a] + s] : 0.0;
  });
}

void add_Con(const double* dense, double* const* ptr, const int32_t* off, const int32_t* list, const int32_t* count,
             const int32_t* targets, const int32_t* blocks, int nT, int nB, int S) {
  walk_Con(off, list, count, targets, blocks, nT, nB, S, [&](int a, int64_t row0, int t, int s) {
    // The packed store has no place for this pair, so its dense value is dropped; the sparsity
    // pattern does not change here.
    if (s < 0) return;
    for (int f = 0; f < width(off, a); ++f) ptr[a][int64_t{f} * count[a] + s] += dense[(row0 + f) * nT + t];
  });
}

void move_Cnn(double* dst, double* const* ptr, const int32_t* offC, const int32_t* offR, const int32_t* list,
              const int32_t* count, const int32_t* targets, const int32_t* blocks, int nT, int nB, int S) {
  // Length of a dense row: the widths of all targets, including those the block does not list. The
  // packed row length w differs from block to block.
  const int64_t W = count_ni(offC, targets, nT);
  walk_Cnn(offC, list, count, targets, blocks, nT, nB, S, offR,
           [&](int a, int64_t row0, int64_t colD, int64_t colS, int64_t w, int wc) {
             for (int f = 0; f < width(offR, a); ++f)
               for (int c = 0; c < wc; ++c)
                 dst[(row0 + f) * W + colD + c] = colS >= 0 ? ptr[a][f * w + colS + c] : 0.0;
           });
}

void add_Cnn(const double* dense, double* const* ptr, const int32_t* offC, const int32_t* offR, const int32_t* list,
             const int32_t* count, const int32_t* targets, const int32_t* blocks, int nT, int nB, int S) {
  const int64_t W = count_ni(offC, targets, nT);
  walk_Cnn(offC, list, count, targets, blocks, nT, nB, S, offR,
           [&](int a, int64_t row0, int64_t colD, int64_t colS, int64_t w, int wc) {
             // As in add_Con, contributions to unlisted column blocks are dropped.
             if (colS < 0) return;
             for (int f = 0; f < width(offR, a); ++f)
               for (int c = 0; c < wc; ++c) ptr[a][f * w + colS + c] += dense[(row0 + f) * W + colD + c];
           });
}

void add_Rvv(double* dst, const double* src, const int32_t* listD, const int32_t* listS, int nD, int nS, double x) {
  // The outer merge pairs rows and the inner one pairs columns, using the same two lists. With
  // listD = {1, 3, 5} and listS = {3, 5}, src element (0, 1) at offset 1 is added to dst element
  // (1, 2) at offset 1 * 3 + 2 = 5.
  merge(listD, nD, listS, nS, [&](int j, int i) {
    merge(listD, nD, listS, nS,
          [&](int k, int l) { dst[int64_t{j} * nD + k] += x * src[int64_t{i} * nS + l]; });
  });
}

void add_Rnn(double* dst, const double* src, const int32_t* off, const int32_t* listD, const int32_t* listS, int nD,
             double x, int nS) {
  const int64_t dimD = count_ni(off, listD, nD), dimS = count_ni(off, listS, nS);
  // Each matrix has its own row length, dimD or dimS, so a matched pair of blocks is added one row
  // at a time.
  merge_blocks(off, listD, nD, listS, nS, [&](int r, int64_t pD, int64_t pS) {
    merge_blocks(off, listD, nD, listS, nS, [&](int c, int64_t qD, int64_t qS) {
      for (int f = 0; f < width(off, r); ++f)
        add(dst + (pD + f) * dimD + qD, src + (pS + f) * dimS + qS, width(off, c), x);
    });
  });
}

void add_Rmn(double* dst, const double* src, const int32_t* off, const int32_t* listD, const int32_t* listS, int w,
             int nD, int nS) {
  // Both sides have rows of length w, so a matched block is one contiguous run and a single add
  // covers it.
  merge_blocks(off, listD, nD, listS, nS, [&](int b, int64_t pD, int64_t pS) {
    add(dst + pD * w, src + pS * w, int64_t{width(off, b)} * w, 1.0);
  });
}

void add_Rmv(double* dst, const double* src, const int32_t* listD, const int32_t* listS, int w, int nD, int nS) {
  merge(listD, nD, listS, nS, [&](int i, int j) { add(dst + int64_t{i} * w, src + int64_t{j} * w, w, 1.0); });
}

// Source and destination may cut the same index range into different blocks, so intervals are
// intersected instead of block numbers compared. Elements of dst that no source interval covers
// keep their values.
void move_ni(double* dst, const double* src, const int32_t* offD, const int32_t* offS, const int32_t* listD,
             const int32_t* listS, int nD, int nS) {
  int i = 0, j = 0;
  int64_t pD = 0, pS = 0;  // compressed start of the current intervals
  while (i < nD && j < nS) {
    const int64_t d0 = offD[listD[i]], d1 = offD[listD[i] + 1];
    const int64_t s0 = offS[listS[j]], s1 = offS[listS[j] + 1];
    // For a destination interval 0 to 3 and a source interval 2 to 5, lo = 2 and hi = 4, so two
    // values go to places 2 and 3 of the destination interval. Disjoint intervals give hi <= lo
    // and copy nothing.
    const int64_t lo = d0 > s0 ? d0 : s0, hi = d1 < s1 ? d1 : s1;
    for (int64_t g = lo; g < hi; ++g) dst[pD + g - d0] = src[pS + g - s0];
    // The interval that ends first is finished; the other may still overlap the next one and
    // stays. Equal ends advance both, and one of the two tests always holds, so the loop ends.
    if (d1 <= s1) {
      pD += d1 - d0;
      ++i;
    }
    if (s1 <= d1) {
      pS += s1 - s0;
      ++j;
    }
  }
}

void move_Rmo(double* dst, const double* src, const int32_t* offD, const int32_t* offS, const int32_t* listD,
              const int32_t* listS, const int32_t* rowsD, const int32_t* rowsS, int nD, int nS, int nRD, int nRS,
              int wD, int wS) {
  // Rows are matched by number; within a matched row, move_ni sorts out the differing column
  // blocks. wD and wS are the row strides of the two matrices.
  merge(rowsD, nRD, rowsS, nRS, [&](int i, int j) {
    move_ni(dst + int64_t{i} * wD, src + int64_t{j} * wS, offD, offS, listD, listS, nD, nS);
  });
}

void extract_am(const double* src, double* dst, const int32_t* off, const int32_t* list, int n) {
  copy_in(dst, src, off, list, n);
}

namespace {

// f(r, c, i, j) for the compressed positions c <= r of functions i, j of the
// listed blocks (rows over all blocks, columns over the blocks up to the
// row's own).
template <class F>
void walk_Amm(const int32_t* off, const int32_t* list, int n, F f) {
  int64_t r = 0;
  for (int b = 0; b < n; ++b)
    for (int64_t i = off[list[b]]; i < off[list[b] + 1]; ++i, ++r) {
      // The test c <= r cuts the row's own block at the diagonal, so each pair of the triangle is
      // visited once. With off = {0, 2, 3, 5} and list = {0, 2}, row r = 2 is i = 3 and meets j =
      // 0, 1, 3.
      int64_t c = 0;
      for (int e = 0; e <= b && c <= r; ++e)
        for (int64_t j = off[list[e]]; j < off[list[e] + 1] && c <= r; ++j, ++c) f(r, c, i, j);
    }
}

// Visits the full rectangle, without a cut at the diagonal, and passes the offset in the row-wise
// block instead of separate row and column positions.
template <class F>
void walk_Aij(const int32_t* off, const int32_t* colList, const int32_t* rowList, int nC, int nR, F f) {
  const int64_t W = count_ni(off, colList, nC);
  int64_t r = 0;
  for (int b = 0; b < nR; ++b)
    for (int64_t i = off[rowList[b]]; i < off[rowList[b] + 1]; ++i, ++r) {
      int64_t c = 0;
      for (int e = 0; e < nC; ++e)
        for (int64_t j = off[colList[e]]; j < off[colList[e] + 1]; ++j, ++c) f(r * W + c, i, j);
    }
}

}  // namespace

void extract_Amm(const double* src, double* dst, const int32_t* off, const int32_t* list, int n) {
  walk_Amm(off, list, n,
           [&](int64_t r, int64_t c, int64_t i, int64_t j) { dst[packed_index(r, c)] = src[packed_index(i, j)]; });
}

// Puts the small triangle back at the places extract_Amm reads from. Each pair occurs once, so
// diagonal and off-diagonal elements carry the same weight, unlike in add_Aij.
void add_Amm(double* dst, const double* src, const int32_t* off, const int32_t* list, int n) {
  walk_Amm(off, list, n,
           [&](int64_t r, int64_t c, int64_t i, int64_t j) { dst[packed_index(i, j)] += src[packed_index(r, c)]; });
}

// list holds single indices here, not blocks, so no offsets are needed.
void extract_Akk(const double* src, double* dst, const int32_t* list, int n) {
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) dst[packed_index(r, c)] = src[packed_index(list[r], list[c])];
}

void extract_Aij(const double* src, double* dst, const int32_t* off, const int32_t* colList, const int32_t* rowList,
                 int nC, int nR) {
  walk_Aij(off, colList, rowList, nC, nR, [&](int64_t at, int64_t i, int64_t j) { dst[at] = src[packed_index(i, j)]; });
}

void add_Aij(double* dst, const double* src, const int32_t* off, const int32_t* colList, const int32_t* rowList,
             int nC, int nR) {
  // A diagonal element counts twice, as it does when a block and its transpose are summed: a value
  // of 3 adds 6 where i == j and 3 elsewhere. This makes add_Aij more than the reverse of
  // extract_Aij.
  walk_Aij(off, colList, rowList, nC, nR,
           [&](int64_t at, int64_t i, int64_t j) { dst[packed_index(i, j)] += (i == j ? 2.0 : 1.0) * src[at]; });
}

}  // namespace qv
