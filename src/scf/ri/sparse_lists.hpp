// Sparse index lists over blocks: builders from thresholds and from products
// of other lists, their union over processes and the assignment of items to
// processes.
//
// A list pattern (BlockIndexLists) over R rows with stride S is count[R] and
// list[R S]: row r holds list[r S .. r S + count[r] - 1], strictly ascending,
// never negative. Offset tables off[n + 1] partition a function range into
// blocks (off[0] = 0, off[n] = the range's length). Coefficients are
// orbital-major (C(mu, o) at o N + mu); packed matrices are lower triangles,
// (i, j), j <= i, at i (i + 1) / 2 + j.
#pragma once
#include <cstdint>

namespace qv {

// Row a: every orbital o with max |C(mu, o)| over block a's functions >= thr.
void index_Cno(const double* C, const int32_t* off, int32_t* list, int32_t* count, int nA, int no, double thr);
// Row block r: every column block c whose sub-block has sum of squares >=
// thr^2; C column j at j N, N = offR[nR], offC[nC] columns.
void index_Cnn(const double* C, const int32_t* offR, const int32_t* offC, int32_t* list, int32_t* count, int nR,
               int nC, double thr);
// Block r: every block c whose sub-block (r, c) of packed S has sum of
// squares >= thr^2 (stride nA).
void index_Snn(const double* S, const int32_t* off, int32_t* list, int32_t* count, int nA, double thr);
// Row r of packed F (n x n): every j with |F(r, j)| >= thr; -1 after the last
// entry of a row shorter than n.
void index_Foo(const double* F, int32_t* list, int32_t* count, int n, double thr);

// Per j < nJ: every i that shares some k with j (i in A(k), j in B(k)); out
// (nI nJ ints) is the mark matrix and then the lists, stride nI.
void index_AikBjk(int32_t* out, int32_t* outCount, const int32_t* Alist, const int32_t* Acount, const int32_t* Blist,
                  const int32_t* Bcount, int nI, int nJ, int nK);
// The same product per y < nY over x < nX, into a separate output (stride nX).
void index_Rmo(int32_t* outList, int32_t* outCount, const int32_t* Xlist, const int32_t* Xcount,
               const int32_t* Ylist, const int32_t* Ycount, int nX, int nY, int nK);
// Per i < nI: the union of B(k) (stride nJ) over k in A(i) (stride SA).
void index_AikBkj(int32_t* outList, int32_t* outCount, const int32_t* Blist, const int32_t* Bcount,
                  const int32_t* Alist, const int32_t* Acount, int nJ, int SA, int nI);
// Per item y < nY: every owner[k] (0 .. nX-1) whose list k (stride nY) holds y.
void index_Rno(int32_t* outList, int32_t* outCount, const int32_t* itemList, const int32_t* itemCount,
               const int32_t* owner, int nK, int nX, int nY);

// Collective: row r of out becomes the ascending union over all processes of
// their row r, zero after the count, on every process.
void reduce_index(int32_t* out, int32_t* outCount, const int32_t* list, const int32_t* count, int S, int R);
// Collective: this process's nC compact rows go to rows rowOf[c] (ascending,
// rowOf[c] >= c; the others cleared), then the lists and counts of all
// processes are summed and broadcast. Each row must come from one process.
void collect_index(int32_t* list, int32_t* count, const int32_t* rowOf, int S, int R, int nC);
// owner[i] for n items over np processes from the amounts W[p n + i] held by
// process p: round-robin, then pairwise exchanges that keep more data local.
void divide_np(const int32_t* W, int32_t* owner, int n, int np);
// dst[o nA + a] = sum of |C(mu, o)| over the functions mu of block a.
void max_Cno(double* dst, const double* C, const int32_t* off, int nA, int no);

}  // namespace qv
