// Cyclic distribution of matrix rows: row i of a matrix belongs to process
// i mod Nproc.
//
// Packed symmetric rows (row i = the i+1 values from i(i+1)/2): a process
// stores its rows Iproc, Iproc + Nproc, ... one after another, so that its
// q-th own row starts at q (Nproc (q-1) + 2 Iproc + 2) / 2 (the sum of the
// lengths Iproc + q' Nproc + 1 of the rows before it).
// Full r x c rows (code 1): process p holds rp = (Nproc - 1 - p + r) / Nproc
// rows as an rp x c matrix of code 1, its q-th row being global row p + q Nproc.
// The master carries all traffic, one message per row in row order, so the
// pairing of sends and receives is fixed by the row index.
// Tests: tests/numlib/numerics/cyclic_rows_test.cpp (layout, local products, one
// process) and tests/numlib/numerics/factorisation_mpi_test.cpp (2, 3, 4 processes).
#include "numlib/numerics/cyclic_rows.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

inline int64_t own_rows(int64_t n, int p) { return n > 0 ? (Nproc - 1 - p + n) / Nproc : 0; }

// Local start of the q-th own packed row of process p.
inline int64_t local_row(int64_t q, int p) { return q * (static_cast<int64_t>(Nproc) * (q - 1) + 2 * p + 2) / 2; }

}  // namespace

double* colm(const double* A, int n) {
  const int64_t rows = own_rows(n, Iproc);
  double* L = arena_alloc<double>(local_row(rows, Iproc));
  if (master) {
    for (int64_t i = 0; i < n; i++) {
      const int owner = static_cast<int>(i % Nproc);
      double* row = const_cast<double*>(A) + packed_size(i);  // only read: sent or copied
      if (owner == Iproc)
        copy(L + local_row(i / Nproc, Iproc), row, i + 1);
      else
        mpi_message(row, i + 1, kMsgDouble, owner, 's');
    }
  } else {
    for (int64_t q = 0; q < rows; q++) {
      const int64_t i = Iproc + q * Nproc;
      mpi_message(L + local_row(q, Iproc), i + 1, kMsgDouble, 0, 'r');
    }
  }
  return L;
}

void colmr(double* A, const double* L, int n) {
  for (int64_t i = 0; i < n; i++) {
    const int owner = static_cast<int>(i % Nproc);
    if (owner == Iproc) {
      const double* row = L + local_row(i / Nproc, Iproc);
      if (master)
        copy(A + packed_size(i), row, i + 1);
      else
        mpi_message(const_cast<double*>(row), i + 1, kMsgDouble, 0, 's');
    } else if (master) {
      mpi_message(A + packed_size(i), i + 1, kMsgDouble, owner, 'r');
    }
  }
}

void colmv(const double* L, const double* x, double* y, int k) {
  clear(y, k, 0.0);
  const int64_t rows = own_rows(k, Iproc);
  for (int64_t q = 0; q < rows; q++) {
    const int64_t i = Iproc + q * Nproc;
    const double* row = L + local_row(q, Iproc);
    y[i] += dot(row, x, i + 1);
    add(y, row, i, x[i]);
  }
}

void colvm(double* L, const double* u, const double* w, int k) {
  const int64_t rows = own_rows(k, Iproc);
  for (int64_t q = 0; q < rows; q++) {
    const int64_t i = Iproc + q * Nproc;
    double* row = L + local_row(q, Iproc);
    add(row, u, i + 1, 0.5 * w[i]);
    add(row, w, i + 1, 0.5 * u[i]);
  }
}

double* rowm(const double* V, int r, int c) {
  const int64_t rp = own_rows(r, Iproc);
  double* W = arena_alloc<double>(rp * (c > 0 ? c : 0));
  if (c <= 0) return W;
  double* buffer = arena_alloc<double>(c);
  double* source = const_cast<double*>(V);  // submat only reads with dir != 0
  for (int i = 0; i < r; i++) {
    const int owner = i % Nproc;
    const int q = i / Nproc;
    if (master) {
      submat(source, buffer, r, c, kStoreFull, i, 0, 1, c, 1);
      if (owner != 0) {
        mpi_message(buffer, c, kMsgDouble, owner, 's');
        continue;
      }
    } else if (owner == Iproc) {
      mpi_message(buffer, c, kMsgDouble, 0, 'r');
    } else {
      continue;
    }
    submat(W, buffer, static_cast<int>(rp), c, kStoreFull, q, 0, 1, c, 0);
  }
  arena_free(buffer);
  return W;
}

void rowmr(double* V, const double* W, int r, int c) {
  if (c <= 0) return;
  const int64_t rp = own_rows(r, Iproc);
  double* buffer = arena_alloc<double>(c);
  double* block = const_cast<double*>(W);  // submat only reads with dir != 0
  for (int i = 0; i < r; i++) {
    const int owner = i % Nproc;
    const int q = i / Nproc;
    if (owner == Iproc) submat(block, buffer, static_cast<int>(rp), c, kStoreFull, q, 0, 1, c, 1);
    if (master) {
      if (owner != 0) mpi_message(buffer, c, kMsgDouble, owner, 'r');
      submat(V, buffer, r, c, kStoreFull, i, 0, 1, c, 0);
    } else if (owner == Iproc) {
      mpi_message(buffer, c, kMsgDouble, 0, 's');
    }
  }
  arena_free(buffer);
}

}  // namespace qv
