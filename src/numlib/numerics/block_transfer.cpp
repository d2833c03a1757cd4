// Block transfers into larger arrays: scaled accumulation of two- and
// three-index blocks, copies of four-index blocks to and from the 8-fold
// symmetric packed storage or a strided array.
//
// Loops run with the last index innermost, so each run of the block is
// contiguous. Positions are formed in 64 bits: a packed four-index array of
// more than about 300 functions already has over 2^31 elements.
//
// Tests: tests/numlib/numerics/block_transfer_test.cpp (against brute-force index
// loops over guarded arrays, symmetry of packed reads, read-write round trips).
#include "numlib/numerics/block_transfer.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

void axpy(double* a, const double* b, int64_t n, double x) {
  for (int64_t k = 0; k < n; ++k) a[k] += x * b[k];
}

}  // namespace

void submatn(double* A, const double* B, int lda, int c0, int r0, int nc, double x, int nr) {
  if (nc <= 0) return;
  for (int64_t i = 0; i < nr; ++i) axpy(A + (r0 + i) * lda + c0, B + i * nc, nc, x);
}

void csubmatn(double* A, const double* B, int lda, int c0, int r0, int nc, double x, int nr) {
  if (nc <= 0) return;
  for (int64_t i = 0; i < nr; ++i) axpy(A + 2 * ((r0 + i) * lda + c0), B + 2 * i * nc, 2 * int64_t{nc}, x);
}

void csubmatnr(const double* A, double* B, int lda, int c0, int r0, int nc, double x, int nr) {
  if (nc <= 0) return;
  for (int64_t i = 0; i < nr; ++i) axpy(B + 2 * i * nc, A + 2 * ((r0 + i) * lda + c0), 2 * int64_t{nc}, x);
}

void submatn3(double* A, const double* B, int d3, int d2, int k0, int j0, double x, int i0, int nk, int nj, int ni,
              int layout) {
  if (nk <= 0) return;
  for (int64_t i = 0; i < ni; ++i)
    for (int64_t j = 0; j < nj; ++j) {
      const int64_t b = layout == 1 ? (i * nj + j) * nk : (j * ni + i) * nk;
      axpy(A + ((i0 + i) * d2 + j0 + j) * d3 + k0, B + b, nk, x);
    }
}

void submat4(double* X, double* B, int l0, int k0, int j0, int i0, int nl, int nk, int nj, int ni, int dir) {
  if (ni <= 0 || nj <= 0) return;
  int64_t b = 0;
  for (int64_t i = i0; i < int64_t{i0} + ni; ++i)
    for (int64_t j = j0; j < int64_t{j0} + nj; ++j) {
      const int64_t ij = packed_index(i, j);
      for (int64_t k = k0; k < int64_t{k0} + nk; ++k)
        for (int64_t l = l0; l < int64_t{l0} + nl; ++l, ++b) {
          const int64_t p = packed_index(ij, packed_index(k, l));
          if (dir != 0)
            B[b] = X[p];
          else
            X[p] = B[b];
        }
    }
}

void submat4n(double* X, double* B, int s1, int s2, int s3, int s4, int l0, int k0, int j0, int i0, int nl, int nk,
              int nj, int ni, int dir) {
  if (ni <= 0 || nj <= 0) return;
  int64_t b = 0;
  for (int64_t i = i0; i < int64_t{i0} + ni; ++i)
    for (int64_t j = j0; j < int64_t{j0} + nj; ++j)
      for (int64_t k = k0; k < int64_t{k0} + nk; ++k) {
        double* x = X + i * s4 + j * s3 + k * s2 + l0 * int64_t{s1};
        for (int64_t l = 0; l < nl; ++l, ++b) {
          if (dir != 0)
            B[b] = x[l * s1];
          else
            x[l * s1] = B[b];
        }
      }
}

}  // namespace qv
