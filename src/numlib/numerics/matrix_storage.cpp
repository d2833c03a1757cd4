// Block transfers between the storage forms of a matrix, transposed
// combinations and traces.
//
// Storage codes (element (i, j), row i, column j, from 0):
//    1  full, column by column: i + r j
//   -1  the array holds the transpose: j + c i (complex: the adjoint)
//    0  packed symmetric triangle: j(j+1)/2 + i for i <= j (complex: Hermitian,
//       the lower element is the conjugate of the stored upper one)
//    2  packed antisymmetric with diagonal slots: +A at j(j+1)/2 + i for i < j,
//       -A at i(i+1)/2 + j for i > j, 0 on the diagonal (slot never read)
//    3  as 2 without diagonal slots: positions j(j-1)/2 + i and i(i-1)/2 + j
//   -2, -3  as 2, 3 with the opposite sign
// The dense block B of submat/csubmat is full with brows rows.
//
// Positions are formed in 64 bits: j(j+1)/2 and rows * column pass 2^31
// long before the 32-bit counts do. Complex elements are two doubles, real
// part first; conjugation flips the sign bit of the imaginary part.
//
// Tests: tests/numlib/numerics/matrix_storage_test.cpp (every code against an element
// accessor written from the table above).
#include "numlib/numerics/matrix_storage.hpp"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

// Start of packed row i: i(i+1)/2 with diagonal slots, i(i-1)/2 without.
inline int64_t row_start(int64_t i, bool slots) { return slots ? packed_size(i) : i * (i - 1) / 2; }

inline void move(double& to, double from, bool negate) { to = negate ? -from : from; }

// Packed codes 0, +-2, +-3. The upper part of the block (i <= j) runs along
// packed row j, the lower part (i > j) along packed row i. Put-back writes the
// upper part first, so that where the block covers both (i, j) and (j, i) the
// lower element is the value that remains.
void submat_packed(double* A, double* B, int code, int64_t row0, int64_t col0, int64_t brows, int64_t bcols,
                   bool take) {
  const bool slots = code >= -2 && code <= 2;
  const bool negate_upper = code < 0;
  const bool negate_lower = code > 0;
  for (int64_t l = 0; l < bcols; ++l) {
    const int64_t j = col0 + l;
    const int64_t base = row_start(j, slots) + row0;  // position of (row0, j)
    const int64_t kdiag = j - row0;                   // block row of the diagonal
    const int64_t kend = std::min(kdiag, brows);
    double* b = B + brows * l;
    if (take) {
      for (int64_t k = 0; k < kend; ++k) move(b[k], A[base + k], negate_upper);
    } else {
      for (int64_t k = 0; k < kend; ++k) move(A[base + k], b[k], negate_upper);
    }
    if (kdiag < 0 || kdiag >= brows) continue;
    if (code == 0) {
      if (take)
        b[kdiag] = A[base + kdiag];
      else
        A[base + kdiag] = b[kdiag];
    } else if (take) {
      b[kdiag] = 0.0;
    } else if (slots) {
      A[base + kdiag] = 0.0;
    }
  }
  for (int64_t k = 0; k < brows; ++k) {
    const int64_t i = row0 + k;
    const int64_t base = row_start(i, slots) + col0;  // position of (i, col0)
    const int64_t lend = std::min(i - col0, bcols);
    if (take) {
      for (int64_t l = 0; l < lend; ++l) move(B[k + brows * l], A[base + l], negate_lower);
    } else {
      for (int64_t l = 0; l < lend; ++l) move(A[base + l], B[k + brows * l], negate_lower);
    }
  }
}

// Complex element copy, conjugated on request.
inline void cmove(double* to, const double* from, bool conj) {
  to[0] = from[0];
  to[1] = conj ? -from[1] : from[1];
}

}  // namespace

void submat(double* A, double* B, int rows, int cols, int code, int row0, int col0, int brows, int bcols, int dir) {
  if (brows <= 0 || bcols <= 0) return;
  const bool take = dir != 0;
  const int64_t br = brows;
  if (code == 1) {
    for (int64_t l = 0; l < bcols; ++l) {
      double* a = A + (row0 + int64_t{rows} * (col0 + l));
      double* b = B + br * l;
      if (take) {
        for (int64_t k = 0; k < br; ++k) b[k] = a[k];
      } else {
        for (int64_t k = 0; k < br; ++k) a[k] = b[k];
      }
    }
  } else if (code == -1) {
    for (int64_t k = 0; k < br; ++k) {
      double* a = A + ((row0 + k) * int64_t{cols} + col0);
      if (take) {
        for (int64_t l = 0; l < bcols; ++l) B[k + br * l] = a[l];
      } else {
        for (int64_t l = 0; l < bcols; ++l) a[l] = B[k + br * l];
      }
    }
  } else if (code >= -3 && code <= 3) {
    submat_packed(A, B, code, row0, col0, br, bcols, take);
  }
}

void csubmat(double* A, double* B, int rows, int cols, int code, int row0, int col0, int brows, int bcols, int dir) {
  if (brows <= 0 || bcols <= 0) return;
  const bool take = dir != 0;
  const int64_t br = brows;
  if (code == 1) {
    for (int64_t l = 0; l < bcols; ++l) {
      double* a = A + 2 * (row0 + int64_t{rows} * (col0 + l));
      double* b = B + 2 * br * l;
      if (take) {
        for (int64_t k = 0; k < 2 * br; ++k) b[k] = a[k];
      } else {
        for (int64_t k = 0; k < 2 * br; ++k) a[k] = b[k];
      }
    }
  } else if (code == -1) {
    for (int64_t k = 0; k < br; ++k) {
      double* a = A + 2 * ((row0 + k) * int64_t{cols} + col0);
      for (int64_t l = 0; l < bcols; ++l) {
        double* b = B + 2 * (k + br * l);
        if (take)
          cmove(b, a + 2 * l, true);
        else
          cmove(a + 2 * l, b, true);
      }
    }
  } else if (code == 0) {
    // Upper part (i <= j, diagonal included) as stored.
    for (int64_t l = 0; l < bcols; ++l) {
      const int64_t j = col0 + l;
      double* a = A + 2 * (row_start(j, true) + row0);
      double* b = B + 2 * br * l;
      const int64_t kend = std::min(j - row0 + 1, br);
      if (take) {
        for (int64_t k = 0; k < 2 * kend; ++k) b[k] = a[k];
      } else {
        for (int64_t k = 0; k < 2 * kend; ++k) a[k] = b[k];
      }
    }
    // Lower part (i > j) conjugated; a diagonal block is put back from its
    // upper triangle alone.
    if (!take && row0 == col0 && brows == bcols) return;
    for (int64_t k = 0; k < br; ++k) {
      const int64_t i = row0 + k;
      double* a = A + 2 * (row_start(i, true) + col0);
      const int64_t lend = std::min(i - col0, int64_t{bcols});
      for (int64_t l = 0; l < lend; ++l) {
        double* b = B + 2 * (k + br * l);
        if (take)
          cmove(b, a + 2 * l, true);
        else
          cmove(a + 2 * l, b, true);
      }
    }
  }
}

void submats(double* A, double* B, int first, int n, int dir) {
  for (int64_t k = 0; k < n; ++k) {
    double* a = A + (row_start(first + k, true) + first);
    double* b = B + row_start(k, true);
    if (dir != 0) {
      for (int64_t l = 0; l <= k; ++l) b[l] = a[l];
    } else {
      for (int64_t l = 0; l <= k; ++l) a[l] = b[l];
    }
  }
}

// Each pair (i, j), j <= i, is read whole before either element is written,
// which is what lets B be A.
void tposm(double* A, const double* B, int n, double a, double b) {
  const int64_t nn = n;
  for (int64_t i = 0; i < nn; ++i) {
    for (int64_t j = 0; j <= i; ++j) {
      const int64_t ij = i + nn * j;
      const int64_t ji = j + nn * i;
      const double bij = B[ij];
      const double bji = B[ji];
      if (a == 0.0) {
        A[ij] = b * bji;
        A[ji] = b * bij;
      } else {
        const double aij = A[ij];
        const double aji = A[ji];
        A[ij] = a * aij + b * bji;
        A[ji] = a * aji + b * bij;
      }
    }
  }
}

void ctposm(double* A, const double* B, int n, double a, double b) {
  const int64_t nn = n;
  for (int64_t i = 0; i < nn; ++i) {
    for (int64_t j = 0; j <= i; ++j) {
      const int64_t ij = 2 * (i + nn * j);
      const int64_t ji = 2 * (j + nn * i);
      const double bij_re = B[ij], bij_im = B[ij + 1];
      const double bji_re = B[ji], bji_im = B[ji + 1];
      if (a == 0.0) {
        A[ij] = b * bji_re;
        A[ij + 1] = b * -bji_im;
        A[ji] = b * bij_re;
        A[ji + 1] = b * -bij_im;
      } else {
        const double aij_re = A[ij], aij_im = A[ij + 1];
        const double aji_re = A[ji], aji_im = A[ji + 1];
        A[ij] = a * aij_re + b * bji_re;
        A[ij + 1] = a * aij_im + b * -bji_im;
        A[ji] = a * aji_re + b * bij_re;
        A[ji + 1] = a * aji_im + b * -bij_im;
      }
    }
  }
}

double trace_packed(const double* A, const double* B, int n) {
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

double trace(const double* A, const double* B, int n, int codeA, int codeB) {
  const int64_t nn = n;
  if (codeA == 0 && codeB == 0) {
    // Every stored off-diagonal element stands for two: 2 (diag / 2 + off).
    double diag = 0.0, off = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      const int64_t p = row_start(i, true);
      for (int64_t j = 0; j < i; ++j) off += A[p + j] * B[p + j];
      diag += A[p + i] * B[p + i];
    }
    return 2.0 * (0.5 * diag + off);
  }
  if (codeA == 0 && codeB == 1) {
    double s = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      const int64_t p = row_start(i, true);
      for (int64_t j = 0; j < i; ++j) s += A[p + j] * (B[i + nn * j] + B[j + nn * i]);
      s += A[p + i] * B[i + nn * i];
    }
    return s;
  }
  if (codeA == 1 && codeB == 1) {
    double s = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      for (int64_t k = 0; k < nn; ++k) s += A[i + nn * k] * B[k + nn * i];
    }
    return s;
  }
  return 0.0;
}

double trace1(const double* A, int n, int full) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += A[full != 0 ? i * (int64_t{n} + 1) : i * (i + 3) / 2];
  return s;
}

double trace0(const double* A, const double* v, int n, int full) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += A[full != 0 ? i * (int64_t{n} + 1) : i * (i + 3) / 2] * v[i];
  return s;
}

// tr(A B) = sum over i, j of A(i, j) conj(B(i, j)); the pair (i, j), (j, i)
// off the diagonal gives twice the real part of one stored product.
double ctrace(const double* A, const double* B, int n) {
  double diag = 0.0, off = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t p = 2 * row_start(i, true);
    for (int64_t j = 0; j < 2 * i; ++j) off += A[p + j] * B[p + j];
    diag += A[p + 2 * i] * B[p + 2 * i] + A[p + 2 * i + 1] * B[p + 2 * i + 1];
  }
  return diag + 2.0 * off;
}

}  // namespace qv
