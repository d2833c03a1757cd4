// Orthonormalisation in a metric and L D L^T factors of packed symmetric
// matrices.
//
// Factor layout over the packed A (element (i, j), j <= i, at i(i+1)/2 + j):
// L(i, j) below the diagonal (unit diagonal implicit), D_i on it.
// Row conversion: before row i is converted its entries hold
// W(i, k) = L(i, k) D_k; then L(i, k) = W(i, k) / D_k and
// D_i = A(i, i) - sum_k L(i, k) W(i, k). Reducing entry (i, j) by the finished
// row j: A(i, j) -= L(j, 0 .. j-1) . A(i, 0 .. j-1), the second operand still
// holding the W values of row i. All factorisations order these steps
// differently but perform the same sums, so their factors agree.
// orthogonalize: classical Gram-Schmidt with one reduction per vector; SC
// holds S times the input vectors, so the squared S-norm after projection is
// q_i - sum_{j<i} q_j^2 with q_j = c_j . (SC)_i, and S is never applied.
// Tests: tests/numlib/numerics/factorisation_test.cpp (L D L^T = A, dense products,
// hand-worked factors, the stop line) and tests/numlib/numerics/factorisation_mpi_test.cpp
// (collective forms on 2, 3, 4 processes against the serial ones).
#include "numlib/numerics/factorisation.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numlib/numerics/cyclic_rows.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr int kBlockRows = 8;  // rows of tridec that share each finished row

void convert_row(double* row, const double* D, int64_t i) {
  double sum = 0.0;
  for (int64_t k = 0; k < i; k++) {
    const double wk = row[k];
    row[k] = wk / D[k];
    sum += row[k] * wk;
  }
  row[i] -= sum;
}

// Entry j of the row (still W values left of j) reduced by the finished row Lj.
inline void reduce_entry(double* row, const double* Lj, int64_t j) { row[j] -= dot(Lj, row, j); }

// D_k of a packed factor: its diagonal element.
inline double pivot(const double* A, int64_t k) { return A[packed_size(k) + k]; }

constexpr int64_t kSolveRows = 64;  // rows of trislv_blocked's products

// convert_row on the packed A in place; the pivots are read from the diagonal.
void convert_packed(double* A, int64_t i) {
  double* row = A + packed_size(i);
  double sum = 0.0;
  for (int64_t k = 0; k < i; k++) {
    const double wk = row[k];
    row[k] = wk / pivot(A, k);
    sum += row[k] * wk;
  }
  row[i] -= sum;
}

// trislv on m vectors of length len: the full solve, or with half the half solve.
void solve_rows(const double* F, double* x, const double* b, int64_t len, int64_t m, bool half) {
  for (int64_t v = 0; v < m; v++) {
    double* xv = x + v * len;
    const double* bv = b + v * len;
    // Row j reads x(0 .. j-1) already solved and b_j not yet overwritten, so x may be b.
    for (int64_t j = 0; j < len; j++) xv[j] = bv[j] - dot(F + packed_size(j), xv, j);
    if (half) {
      for (int64_t k = 0; k < len; k++) xv[k] /= std::sqrt(pivot(F, k));
    } else {
      for (int64_t k = 0; k < len; k++) xv[k] /= pivot(F, k);
      for (int64_t l = len - 1; l >= 1; l--) add(xv, F + packed_size(l), l, -xv[l]);
    }
  }
}

// A vector that depends on the earlier ones; the other processes wait for the
// master's stop, so that its line is never lost to an abort from elsewhere.
[[noreturn]] void dependent_vector(int i, double s) {
  if (!master) {
    for (;;) pause();
  }
  stopf(" orthogonalize? s(%d)=%18.15lf\n", i, s);
}

}  // namespace

void tridec(double* A, int n) {
  for (int64_t b0 = 1; b0 < n; b0 += kBlockRows) {
    const int64_t b1 = std::min<int64_t>(b0 + kBlockRows, n);
    for (int64_t j = 1; j < b0; j++) {
      const double* Lj = A + packed_size(j);
      for (int64_t i = b0; i < b1; i++) reduce_entry(A + packed_size(i), Lj, j);
    }
    convert_packed(A, b0);
    for (int64_t i = b0 + 1; i < b1; i++) {
      double* row = A + packed_size(i);
      for (int64_t k = b0; k < i; k++) reduce_entry(row, A + packed_size(k), k);
      convert_packed(A, i);
    }
  }
}

void tridec_1(double* A, int n) {
  if (n <= 1) return;
  convert_packed(A, 1);
  for (int64_t i = 2; i < n; i++) {
    double* row = A + packed_size(i);
    for (int64_t j = 1; j < i; j++) reduce_entry(row, A + packed_size(j), j);
    convert_packed(A, i);
  }
}

void tridec_1a(double* A, int n) {
  for (int64_t i = 1; i < n; i++) {
    convert_packed(A, i);
    const double* Li = A + packed_size(i);
    for (int64_t r = i + 1; r < n; r++) reduce_entry(A + packed_size(r), Li, i);
  }
}

void trislv(const double* F, double* x, const double* b, int n, int m) {
  // Two separate paths: GCC 12.2 at -O2 miscompiles |n| computed before a
  // loop that branches on the sign of n (the length came out as -n).
  if (n > 0) solve_rows(F, x, b, n, m, false);
  if (n < 0) solve_rows(F, x, b, -static_cast<int64_t>(n), m, true);
}

void trislv_blocked(const double* F, double* x, const double* b, int n, int m) {
  if (n <= 0 || m <= 0) return;
  const int64_t len = n;
  if (x != b) std::copy_n(b, len * m, x);
  std::vector<double> block;
  // L z = b: rows r0 .. r1 - 1 lose L(r, 0 .. r0 - 1) z(0 .. r0 - 1) in one
  // product (the block holds those rows of L, each contiguous), then the
  // sums inside the block.
  for (int64_t r0 = 0; r0 < len; r0 += kSolveRows) {
    const int64_t r1 = std::min(len, r0 + kSolveRows), w = r1 - r0;
    if (r0 > 0) {
      block.resize(w * r0);
      for (int64_t i = r0; i < r1; i++) std::copy_n(F + packed_size(i), r0, block.data() + (i - r0) * r0);
      mulmm_ld(block.data(), int(r0), -1, x, n, 1, x + r0, n, int(w), int(r0), m, -1.0, 1.0);
    }
    for (int64_t v = 0; v < m; v++) {
      double* xv = x + v * len;
      for (int64_t j = r0 + 1; j < r1; j++) xv[j] -= dot(F + packed_size(j) + r0, xv + r0, j - r0);
    }
  }
  for (int64_t v = 0; v < m; v++)
    for (int64_t k = 0; k < len; k++) x[v * len + k] /= pivot(F, k);
  // L^T y = D^-1 z, the blocks from the last: rows r0 .. r1 - 1 lose
  // L(r1 .., r0 .. r1 - 1)^T y(r1 ..) in one product, then the block itself.
  for (int64_t r1 = len; r1 > 0; r1 -= kSolveRows) {
    const int64_t r0 = std::max<int64_t>(0, r1 - kSolveRows), w = r1 - r0;
    if (r1 < len) {
      block.resize(w * (len - r1));
      for (int64_t i = r1; i < len; i++) std::copy_n(F + packed_size(i) + r0, w, block.data() + (i - r1) * w);
      mulmm_ld(block.data(), int(w), 1, x + r1, n, 1, x + r0, n, int(w), int(len - r1), m, -1.0, 1.0);
    }
    for (int64_t v = 0; v < m; v++) {
      double* xv = x + v * len;
      for (int64_t l = r1 - 1; l > r0; l--) add(xv + r0, F + packed_size(l) + r0, l - r0, -xv[l]);
    }
  }
}

void tridecomp(double* A, int n) {
  if (n <= 0) return;
  double* L = colm(A, n);
  double* D = arena_alloc<double>(2 * static_cast<int64_t>(n));
  double* buffer = D + n;
  if (master) D[0] = A[0];
  mpi_message(D, 1, kMsgDouble, 0, 'b');
  // Own rows i = Iproc + q Nproc start at q (Nproc (q-1) + 2 Iproc + 2) / 2.
  auto local = [](int64_t q) { return q * (static_cast<int64_t>(Nproc) * (q - 1) + 2 * Iproc + 2) / 2; };
  const int64_t rows = (Nproc - 1 - Iproc + static_cast<int64_t>(n)) / Nproc;
  for (int64_t i = 1; i < n; i++) {
    const int owner = static_cast<int>(i % Nproc);
    double* row = buffer;
    if (owner == Iproc) {
      row = L + local(i / Nproc);
      convert_row(row, D, i);
    }
    mpi_message(row, i + 1, kMsgDouble, owner, 'b');
    D[i] = row[i];
    // Own rows after i: the first is the smallest q with Iproc + q Nproc > i.
    const int64_t q0 = Iproc > i ? 0 : (i - Iproc) / Nproc + 1;
    for (int64_t q = q0; q < rows; q++) reduce_entry(L + local(q), row, i);
  }
  colmr(A, L, n);
  arena_free(L);
}

void triinv(const double* F, double* X, int n, int m) {
  if (n <= 0 || m <= 0) return;
  const int64_t len = n;
  const int64_t base = m / Nproc;
  const int64_t extra = m % Nproc;
  auto count_of = [&](int p) { return (m + static_cast<int64_t>(Nproc) - p - 1) / Nproc; };
  auto start_of = [&](int p) { return p * base + std::min<int64_t>(p, extra); };
  const int64_t cnt = count_of(Iproc);
  double* x = X;
  double* row = nullptr;  // the broadcast row of L, or 1/D
  double* block = nullptr;
  if (master) {
    for (int p = 1; p < Nproc; p++) {
      if (count_of(p) > 0) mpi_message(X + start_of(p) * len, count_of(p) * len, kMsgDouble, p, 's');
    }
    block = arena_alloc<double>(len);  // 1/D only; the rows of L are sent from F
    row = block;
  } else {
    block = arena_alloc<double>(len * (cnt + 1));
    x = block;
    row = block + len * cnt;
    if (cnt > 0) mpi_message(x, cnt * len, kMsgDouble, 0, 'r');
  }
  double* Fw = const_cast<double*>(F);  // only read: the master broadcasts from it
  auto l_row = [&](int64_t i) { return master ? Fw + packed_size(i) : row; };
  for (int64_t i = 1; i < len; i++) {
    double* Li = l_row(i);
    mpi_message(Li, i, kMsgDouble, 0, 'b');
    for (int64_t v = 0; v < cnt; v++) {
      double* xv = x + v * len;
      xv[i] -= dot(Li, xv, i);
    }
  }
  if (master)
    for (int64_t i = 0; i < len; i++) row[i] = 1.0 / pivot(F, i);
  mpi_message(row, len, kMsgDouble, 0, 'b');
  for (int64_t v = 0; v < cnt; v++) muln(x + v * len, x + v * len, row, len);
  for (int64_t i = len - 1; i >= 1; i--) {
    double* Li = l_row(i);
    mpi_message(Li, i, kMsgDouble, 0, 'b');
    for (int64_t v = 0; v < cnt; v++) {
      double* xv = x + v * len;
      add(xv, Li, i, -xv[i]);
    }
  }
  if (master) {
    for (int p = 1; p < Nproc; p++) {
      if (count_of(p) > 0) mpi_message(X + start_of(p) * len, count_of(p) * len, kMsgDouble, p, 'r');
    }
  } else if (cnt > 0) {
    mpi_message(x, cnt * len, kMsgDouble, 0, 's');
  }
  arena_free(block);
}

void orthogonalize(double* C, const double* SC, int n, int m) {
  if (m <= 0) return;
  timer("Orthogonalize", '-');
  const int64_t base = n / Nproc;
  const int64_t extra = n % Nproc;
  auto count_of = [&](int p) { return base + (p < extra ? 1 : 0); };
  auto start_of = [&](int p) { return p * base + std::min<int64_t>(p, extra); };
  const int64_t rows = Nproc > 1 ? count_of(Iproc) : n;
  double* c = C;
  const double* sc = SC;
  double* block = nullptr;
  if (Nproc > 1) {
    // The master's own block is the largest, so it also serves to cut and
    // send (and later receive) the blocks of the others.
    block = arena_alloc<double>(2 * rows * m);
    c = block;
    double* scw = block + rows * m;
    sc = scw;
    if (master) {
      double* Cw = C;
      double* SCw = const_cast<double*>(SC);  // submat only reads with dir != 0
      for (int p = Nproc - 1; p >= 0; p--) {
        const int cnt = static_cast<int>(count_of(p));
        const int row0 = static_cast<int>(start_of(p));
        submat(Cw, c, n, m, kStoreFull, row0, 0, cnt, m, 1);
        submat(SCw, scw, n, m, kStoreFull, row0, 0, cnt, m, 1);
        if (p > 0 && cnt > 0) {
          mpi_message(c, static_cast<int64_t>(cnt) * m, kMsgDouble, p, 's');
          mpi_message(scw, static_cast<int64_t>(cnt) * m, kMsgDouble, p, 's');
        }
      }
    } else if (rows > 0) {
      mpi_message(c, rows * m, kMsgDouble, 0, 'r');
      mpi_message(scw, rows * m, kMsgDouble, 0, 'r');
    }
  }
  // Overlaps: i + 1 <= m values; m > n is outside the contract but must not
  // write past the array.
  double* q = arena_alloc<double>(std::max(n, m));
  for (int64_t i = 0; i < m; i++) {
    double* ci = c + i * rows;
    const double* sci = sc + i * rows;
    for (int64_t j = 0; j <= i; j++) q[j] = dot(c + j * rows, sci, rows);
    mpi_message(q, i + 1, kMsgDouble, 0, '+');
    mpi_message(q, i + 1, kMsgDouble, 0, 'b');
    double s = q[i];
    for (int64_t j = 0; j < i; j++) {
      add(ci, c + j * rows, rows, -q[j]);
      s -= q[j] * q[j];
    }
    // Not (s > 0) also catches a NaN norm from non-finite input.
    if (!(s > 0.0)) dependent_vector(static_cast<int>(i), s);
    scale(ci, rows, 1.0 / std::sqrt(s));
  }
  if (Nproc > 1) {
    if (master) {
      submat(C, c, n, m, kStoreFull, 0, 0, static_cast<int>(rows), m, 0);
      for (int p = 1; p < Nproc; p++) {
        const int cnt = static_cast<int>(count_of(p));
        if (cnt == 0) continue;
        mpi_message(c, static_cast<int64_t>(cnt) * m, kMsgDouble, p, 'r');
        submat(C, c, n, m, kStoreFull, static_cast<int>(start_of(p)), 0, cnt, m, 0);
      }
    } else if (rows > 0) {
      mpi_message(c, rows * m, kMsgDouble, 0, 's');
    }
    arena_free(block);
  } else {
    arena_free(q);
  }
  timer("Orthogonalize", '+');
}

}  // namespace qv
