// Sparse index lists (sparse_lists.hpp). Every producer writes its rows in
// ascending order, either because the outer loop runs over the columns or
// because a mark row is scanned from column 0 upward; the merging routines of
// sparse_blocks.cpp rely on that. Values equal to a threshold pass.
// Tests: tests/scf/ri/sparse_lists_test.cpp, sparse_mpi_test.cpp.
#include "scf/ri/sparse_lists.hpp"

#include <cmath>

#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Row j of the nI-wide mark matrix to its ascending list; returns the count.
// In place is safe: the count never passes the column being read.
int compact_row(int32_t* dst, const int32_t* marks, int n) {
  int c = 0;
  // In place, a row 0 1 0 1 becomes 1 3 0 1 with count 2: entries from the count on are leftover
  // marks, not list values.
  for (int i = 0; i < n; ++i)
    if (marks[i] != 0) dst[c++] = i;
  return c;
}

// mark(y, x) = 1 for every x in X(k) and y in Y(k), over the nK lists.
void mark_product(int32_t* mark, const int32_t* Xlist, const int32_t* Xcount, const int32_t* Ylist,
                  const int32_t* Ycount, int nX, int nY, int nK) {
  for (int64_t p = 0; p < int64_t{nX} * nY; ++p) mark[p] = 0;
  for (int k = 0; k < nK; ++k)
    for (int t = 0; t < Ycount[k]; ++t) {
      // Setting the mark rather than counting makes a pair reached through several k appear once
      // in the list. The lists of Y have stride nY and those of X stride nX, so every entry must
      // lie below its own stride.
      int32_t* row = mark + int64_t{Ylist[int64_t{k} * nY + t]} * nX;
      for (int s = 0; s < Xcount[k]; ++s) row[Xlist[int64_t{k} * nX + s]] = 1;
    }
}

}  // namespace

void index_Cno(const double* C, const int32_t* off, int32_t* list, int32_t* count, int nA, int no, double thr) {
  if (nA < 1) return;
  const int64_t N = off[nA];
  iclear(count, 0, nA);
  // With the orbitals in the outer loop, count[a] serves as the fill position of row a and the row
  // comes out ascending. Entries past the final count are left unwritten.
  for (int o = 0; o < no; ++o)
    for (int a = 0; a < nA; ++a)
      if (absmax(C + o * N + off[a], off[a + 1] - off[a]) >= thr) list[int64_t{a} * no + count[a]++] = o;
}

void index_Cnn(const double* C, const int32_t* offR, const int32_t* offC, int32_t* list, int32_t* count, int nR,
               int nC, double thr) {
  if (nR < 1) return;
  const int64_t N = offR[nR];
  iclear(count, 0, nR);
  for (int c = 0; c < nC; ++c)
    for (int r = 0; r < nR; ++r) {
      double s = 0.0;
      for (int64_t j = offC[c]; j < offC[c + 1]; ++j)
        for (int64_t mu = offR[r]; mu < offR[r + 1]; ++mu) s += C[j * N + mu] * C[j * N + mu];
      // Comparing squares avoids a root per block; the sign of thr has no effect here.
      if (s >= thr * thr) list[int64_t{r} * nC + count[r]++] = c;
    }
}

void index_Snn(const double* S, const int32_t* off, int32_t* list, int32_t* count, int nA, double thr) {
  if (nA < 1) return;
  for (int r = 0; r < nA; ++r) {
    count[r] = 0;
    for (int c = 0; c < nA; ++c) {
      double s = 0.0;
      // The whole rectangle is summed, so in a diagonal block each off-diagonal element counts
      // twice: diagonal 1, 1 with 0.5 beside it gives 1 + 1 + 2 x 0.25 = 2.5. Blocks with c > r
      // call packed_index with j > i, which must give the element of the transposed pair.
      for (int64_t i = off[r]; i < off[r + 1]; ++i)
        for (int64_t j = off[c]; j < off[c + 1]; ++j) s += S[packed_index(i, j)] * S[packed_index(i, j)];
      if (s >= thr * thr) list[int64_t{r} * nA + count[r]++] = c;
    }
  }
}

void index_Foo(const double* F, int32_t* list, int32_t* count, int n, double thr) {
  for (int r = 0; r < n; ++r) {
    int32_t* row = list + int64_t{r} * n;
    count[r] = 0;
    for (int j = 0; j < n; ++j)
      if (std::fabs(F[packed_index(r, j)]) >= thr) row[count[r]++] = j;
    // A full row has no room for the -1, so a reader that looks for it must also stop at n.
    if (count[r] < n) row[count[r]] = -1;
  }
}

void index_AikBjk(int32_t* out, int32_t* outCount, const int32_t* Alist, const int32_t* Acount, const int32_t* Blist,
                  const int32_t* Bcount, int nI, int nJ, int nK) {
  mark_product(out, Alist, Acount, Blist, Bcount, nI, nJ, nK);
  for (int j = 0; j < nJ; ++j) outCount[j] = compact_row(out + int64_t{j} * nI, out + int64_t{j} * nI, nI);
}

void index_Rmo(int32_t* outList, int32_t* outCount, const int32_t* Xlist, const int32_t* Xcount,
               const int32_t* Ylist, const int32_t* Ycount, int nX, int nY, int nK) {
  // The extra element keeps the request above zero when nX or nY is 0.
  int32_t* mark = arena_alloc<int32_t>(int64_t{nX} * nY + 1);
  mark_product(mark, Xlist, Xcount, Ylist, Ycount, nX, nY, nK);
  for (int y = 0; y < nY; ++y) outCount[y] = compact_row(outList + int64_t{y} * nX, mark + int64_t{y} * nX, nX);
  arena_free(mark);
}

void index_AikBkj(int32_t* outList, int32_t* outCount, const int32_t* Blist, const int32_t* Bcount,
                  const int32_t* Alist, const int32_t* Acount, int nJ, int SA, int nI) {
  int32_t* mark = arena_alloc<int32_t>(int64_t{nJ} + 1);
  for (int i = 0; i < nI; ++i) {
    // One mark row serves all i, so without this clearing the entries of earlier rows would leak
    // into later lists.
    iclear(mark, 0, nJ);
    for (int t = 0; t < Acount[i]; ++t) {
      const int k = Alist[int64_t{i} * SA + t];
      for (int s = 0; s < Bcount[k]; ++s) mark[Blist[int64_t{k} * nJ + s]] = 1;
    }
    outCount[i] = compact_row(outList + int64_t{i} * nJ, mark, nJ);
  }
  arena_free(mark);
}

void index_Rno(int32_t* outList, int32_t* outCount, const int32_t* itemList, const int32_t* itemCount,
               const int32_t* owner, int nK, int nX, int nY) {
  int32_t* mark = arena_alloc<int32_t>(int64_t{nX} * nY + 1);
  for (int64_t p = 0; p < int64_t{nX} * nY; ++p) mark[p] = 0;
  for (int k = 0; k < nK; ++k)
    for (int t = 0; t < itemCount[k]; ++t) mark[int64_t{itemList[int64_t{k} * nY + t]} * nX + owner[k]] = 1;
  for (int y = 0; y < nY; ++y) outCount[y] = compact_row(outList + int64_t{y} * nX, mark + int64_t{y} * nX, nX);
  arena_free(mark);
}

void reduce_index(int32_t* out, int32_t* outCount, const int32_t* list, const int32_t* count, int S, int R) {
  for (int r = 0; r < R; ++r) {
    int32_t* row = out + int64_t{r} * S;
    // The row is cleared before the list is read, so out must not overlap list.
    iclear(row, 0, S);
    for (int t = 0; t < count[r]; ++t) row[list[int64_t{r} * S + t]] = 1;
  }
  // Process 0 receives the sum of the marks. With S = 4, the lists 0 2 and 2 3 give 1 0 1 0 + 0 0
  // 1 1 = 1 0 2 1, which compacts to 0 2 3 with count 3; a mark above 1 still means one entry.
  mpi_message(out, int64_t{R} * S, kMsgInt32, 0, '+');
  if (master) {
    for (int r = 0; r < R; ++r) {
      int32_t* row = out + int64_t{r} * S;
      outCount[r] = compact_row(row, row, S);
      // Removes the marks that in-place compaction leaves behind the list.
      iclear(row + outCount[r], 0, S - outCount[r]);
    }
  }
  mpi_message(outCount, R, kMsgInt32, 0, 'b');
  mpi_message(out, int64_t{R} * S, kMsgInt32, 0, 'b');
}

void collect_index(int32_t* list, int32_t* count, const int32_t* rowOf, int S, int R, int nC) {
  // From the last row backwards, so that no compact row is overwritten
  // before it has moved (rowOf[c] >= c).
  int next = R;  // rows next .. R-1 are placed
  for (int c = nC - 1; c >= 0; --c) {
    const int r = rowOf[c];
    // Clearing the gap cannot hit an unmoved row, since those lie at or below c <= r. For rowOf =
    // 1, 3 and R = 5: row 4 is cleared, row 1 moves to 3, row 2 is cleared, row 0 moves to 1, and
    // the loop after this one clears row 0.
    for (int q = r + 1; q < next; ++q) {
      count[q] = 0;
      iclear(list + int64_t{q} * S, 0, S);
    }
    if (r != c) {
      icopy(list + int64_t{r} * S, list + int64_t{c} * S, S);
      count[r] = count[c];
    }
    next = r;
  }
  for (int q = 0; q < next; ++q) {
    count[q] = 0;
    iclear(list + int64_t{q} * S, 0, S);
  }
  // The sum acts as a gather only because each process has zeros in the rows it does not supply; a
  // stale row would be added to another process's list.
  mpi_message(list, int64_t{R} * S, kMsgInt32, 0, '+');
  mpi_message(count, R, kMsgInt32, 0, '+');
  mpi_message(list, int64_t{R} * S, kMsgInt32, 0, 'b');
  mpi_message(count, R, kMsgInt32, 0, 'b');
}

void divide_np(const int32_t* W, int32_t* owner, int n, int np) {
  for (int i = 0; i < n; ++i) owner[i] = i % np;
  for (int sweep = 0; sweep < 32; ++sweep) {
    bool exchanged = false;
    for (int i = 1; i < n; ++i)
      for (int k = 0; k < i; ++k) {
        // Read anew for each k, because an exchange changes owner[i] within this loop.
        const int p = owner[k], q = owner[i];
        if (p == q) continue;
        const int64_t kept = int64_t{W[int64_t{q} * n + i]} + W[int64_t{p} * n + k];
        const int64_t swapped = int64_t{W[int64_t{p} * n + i]} + W[int64_t{q} * n + k];
        // An exchange swaps two owners, so the item counts per process stay as the round-robin set
        // them. The strict comparison makes each exchange raise the total held locally, so ties
        // cannot cycle. For n = np = 2 and W = 1 5 4 2, kept is 2 + 1 = 3 and swapped 5 + 4 = 9,
        // so the owners 0 1 become 1 0.
        if (kept < swapped) {
          owner[k] = q;
          owner[i] = p;
          exchanged = true;
        }
      }
    if (!exchanged) break;
  }
}

void max_Cno(double* dst, const double* C, const int32_t* off, int nA, int no) {
  const int64_t N = off[nA];
  for (int o = 0; o < no; ++o)
    for (int a = 0; a < nA; ++a) {
      double s = 0.0;
      // The sum of magnitudes is an upper bound on the block's largest |C|; a block without
      // functions gives 0.
      for (int64_t mu = off[a]; mu < off[a + 1]; ++mu) s += std::fabs(C[o * N + mu]);
      dst[int64_t{o} * nA + a] = s;
    }
}

}  // namespace qv
