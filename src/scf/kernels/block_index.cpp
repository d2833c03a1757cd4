// Shell-block order of matrices (see block_index.hpp for the layout).
// The Coulomb and exchange builders rely on nnmat's gathering direction
// adding each block to its transpose: their kernels write one orientation of
// every contribution only.
// Tests: tests/scf/kernels/block_index_test.cpp.
#include "scf/kernels/block_index.hpp"

#include <cmath>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// nnind lays out the block offsets that nnmat, through Slot, needs to move one matrix between its
// record form and one slot of the interleaved storage. nnmat picks full_kind or packed_kind by
// record kind, while nnmax reads the record form directly and needs no table. Nothing is kept
// between calls, so nnind has to run before nnmat with the same off and nsh.
inline int64_t pk(int64_t i, int64_t j) { return packed_size(i) + j; }  // j <= i

// Position of element u of block (x, y) in the interleaved storage.
struct Slot {
  const int32_t* table;
  const int32_t* off;
  int nsh, t, s, c, e;
  int64_t base(int x, int y) const {
    const int64_t sx = off[x + 1] - off[x], sy = off[y + 1] - off[y];
    // With shells of 1 and 3 functions, block (1, 0) has table offset 1; for t = 1, s = 2, e = 1,
    // c = 0 its base is 3 and its elements lie at 3, 5, 7.
    return t + int64_t{s} * (int64_t{e} * table[x + int64_t{nsh} * y] + int64_t{c} * sx * sy);
  }
};

void full_kind(double* M, double* B, const Slot& w, int direction) {
  const int nsh = w.nsh;
  const int64_t n = w.off[nsh];
  for (int y = 0; y < nsh; ++y)
    for (int x = 0; x < nsh; ++x) {
      const int sx = w.off[x + 1] - w.off[x];
      double* blk = B + w.base(x, y);
      for (int b = w.off[y]; b < w.off[y + 1]; ++b) {
        double* row = M + b * n + w.off[x];
        double* dst = blk + int64_t{w.s} * sx * (b - w.off[y]);
        if (direction == 1)
          for (int a = 0; a < sx; ++a) dst[int64_t{w.s} * a] = row[a];
        else
          for (int a = 0; a < sx; ++a) row[a] = dst[int64_t{w.s} * a];
      }
    }
}

void packed_kind(double* P, double* B, const Slot& w, int kind, int direction) {
  const double sign = kind == 2 ? -1.0 : 1.0;
  const int64_t s = w.s;
  for (int y = 0; y < w.nsh; ++y) {
    const int y0 = w.off[y], y1 = w.off[y + 1], sy = y1 - y0;
    for (int x = 0; x <= y; ++x) {
      const int x0 = w.off[x], x1 = w.off[x + 1], sx = x1 - x0;
      double* xy = B + w.base(x, y);  // rows of y, columns of x
      double* yx = B + w.base(y, x);  // rows of x, columns of y
      if (direction == 1) {
        for (int k = y0; k < y1; ++k)
          for (int l = x0; l < x1 && l <= k; ++l) xy[s * ((l - x0) + int64_t{sx} * (k - y0))] = P[pk(k, l)];
        // Fills the transposed block; for x == y it is the same block, and this loop supplies its
        // upper triangle.
        for (int j = x0; j < x1; ++j)
          for (int t = (j > y0 ? j : y0); t < y1; ++t) yx[s * ((t - y0) + int64_t{sy} * (j - x0))] = sign * P[pk(t, j)];
      } else {
        // Assigns, dropping what P held, so it must precede the += below. A diagonal B element of
        // 3 thus ends as 6 for kind 0 and 0 for kind 2.
        for (int k = y0; k < y1; ++k)
          for (int l = x0; l < x1 && l <= k; ++l) P[pk(k, l)] = xy[s * ((l - x0) + int64_t{sx} * (k - y0))];
        for (int j = x0; j < x1; ++j)
          for (int t = (j > y0 ? j : y0); t < y1; ++t) P[pk(t, j)] += sign * yx[s * ((t - y0) + int64_t{sy} * (j - x0))];
      }
    }
  }
}

}  // namespace

void nnind(int32_t* table, int32_t* sizes, const int32_t* off, int nsh) {
  table[0] = 0;
  if (nsh <= 0) return;
  for (int x = 0; x < nsh; ++x) sizes[x] = off[x + 1] - off[x];
  int32_t at = 0;
  for (int y = 0; y < nsh; ++y)
    for (int x = 0; x < nsh; ++x) {
      // The running total reaches n n and must fit 32 bits, so n can be at most 46340.
      at += sizes[x] * sizes[y];
      table[x + nsh * y + 1] = at;
    }
}

void nnmat(double* M, double* B, const int32_t* off, const int32_t* table, int t, int s, int c, int e, int nsh,
           int kind, int direction) {
  if (nsh <= 0) return;
  const Slot w{table, off, nsh, t, s, c, e};
  if (kind == 1)
    full_kind(M, B, w, direction);
  else if (kind == 0 || kind == 2)
    packed_kind(M, B, w, kind, direction);
}

void nnmax(const double* M, double* S, const int32_t* off, int nsh, int full) {
  const int64_t n = nsh > 0 ? off[nsh] : 0;
  for (int y = 0; y < nsh; ++y)
    for (int x = 0; x <= y; ++x) {
      double sum = 0.0;
      for (int p = off[y]; p < off[y + 1]; ++p)
        for (int q = off[x]; q < off[x + 1]; ++q) {
          // In a diagonal block p and q both cover the whole shell, so elements count twice: rows
          // (1, 2), (2, 3) give 16 here but 6 from the packed form.
          if (full != 0)
            sum += std::fabs(M[p * n + q]) + std::fabs(M[int64_t{q} * n + p]);
          else if (q <= p)
            sum += std::fabs(M[pk(p, q)]);
        }
      // Adds to S, so the caller sets the starting values and several matrices can accumulate.
      S[pk(y, x)] += sum;
    }
}

}  // namespace qv
