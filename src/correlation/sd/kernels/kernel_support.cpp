// Shared parts of the contraction kernels.
//
// Tests: tests/correlation/sd/kernels_test.cpp (through every kernel).
#include "correlation/sd/kernels/kernel_support.hpp"

#include <algorithm>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv::sd {

// Carries the slice traffic and block rearrangements that contractions are built from. Operand
// slices are read by their owner and broadcast; a result slice starts on its owner, collects
// shares on every process and is summed back to the owner. Broadcasts and sums must be reached by
// every process in the same order, while record reads and writes are local.
KernelTimers::KernelTimers(const char* group, const char* own) : group_(group), own_(own) {
  timer(group_, '-');
  timer(own_, '-');
}

KernelTimers::~KernelTimers() {
  timer(own_, '+');
  timer(group_, '+');
}

int64_t batch_slices(int64_t slot, int64_t fixed, int64_t slices) {
  int64_t h = 1;
  if (master) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    // With 1100 free doubles, fixed 100 and slot 300, room is 1000 and h is 3, or 2 if there are
    // only two slices. When `fixed` uses up the memory, room is not positive and h stays 1, so
    // loops stepping by h still advance.
    const int64_t room = static_cast<int64_t>(free_bytes / 8) - fixed;
    h = slot > 0 && room > 0 ? room / slot : 1;
    h = std::max<int64_t>(1, std::min(h, slices));
  }
  mpi_message(&h, 1, kMsgInt64, 0, 'b');
  return h;
}

void read_slice(const char* name, int64_t s, int64_t S, double* buffer, int64_t count) {
  // A count shortens the transfer but not the offset, which stays in whole slices of S doubles; a
  // negative count means the full slice.
  const int64_t n = count < 0 ? S : count;
  if (n > 0) disk_read(name, 8 * rsd_slice_slot(s) * S, buffer, 8 * n);
}

void write_slice(const char* name, int64_t s, int64_t S, const double* buffer, int64_t count) {
  const int64_t n = count < 0 ? S : count;
  if (n > 0) disk_write(name, 8 * rsd_slice_slot(s) * S, buffer, 8 * n);
}

void get_block(const double* T, double* B, int64_t rows, int64_t cols, int64_t row_stride, int64_t col_stride) {
  for (int64_t c = 0; c < cols; ++c)
    for (int64_t r = 0; r < rows; ++r) B[r + rows * c] = T[r * row_stride + c * col_stride];
}

void put_block(double* T, const double* B, int64_t rows, int64_t cols, int64_t row_stride, int64_t col_stride) {
  for (int64_t c = 0; c < cols; ++c)
    for (int64_t r = 0; r < rows; ++r) T[r * row_stride + c * col_stride] = B[r + rows * c];
}

void two_minus_transpose(double* X, int64_t n, int64_t count) {
  for (int64_t k = 0; k < count; ++k) {
    double* P = X + k * n * n;
    for (int64_t q = 0; q < n; ++q) {
      for (int64_t p = q + 1; p < n; ++p) {
        // Both elements are saved before either is overwritten: 3 and 1 become 5 and -1. The
        // diagonal is skipped because 2d - d = d.
        const double a = P[p + n * q], b = P[q + n * p];
        P[p + n * q] = 2.0 * a - b;
        P[q + n * p] = 2.0 * b - a;
      }
    }
  }
}

void slice_to_aic(const double* X, double* out, int64_t n, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    for (int64_t c = 0; c < n; ++c) copy(out + n * i + n * count * c, X + n * c + n * n * i, n);
}

void add_from_aib(double* R, const double* P, int64_t n, int64_t count, bool transpose) {
  const int nn = static_cast<int>(n);
  for (int64_t i = 0; i < count; ++i)
    for (int64_t b = 0; b < n; ++b) {
      const double* p = P + n * i + n * count * b;
      if (transpose)
        addn(R + n * n * i + b, p, nn, 1, nn, 1.0);
      else
        add(R + n * n * i + n * b, p, n, 1.0);
    }
}

bool owns_slice(int64_t s) { return rsd_owns(s); }

void start_result_slice(const char* R, int64_t j, int64_t S, double e, double* Rj) {
  // Only the owner brings in e R; zeros elsewhere keep the later sum from counting the old result
  // more than once.
  if (rsd_owns(j) && e != 0.0) {
    read_slice(R, j, S, Rj);
    if (e != 1.0) scale(Rj, S, e);
  } else {
    clear(Rj, S, 0.0);
  }
}

void broadcast_slice(const char* Y, int64_t j, int64_t S, double* Yj) {
  if (rsd_owns(j)) read_slice(Y, j, S, Yj);
  mpi_message(Yj, S, kMsgDouble, rsd_slice_owner(j), 'b');
}

void reduce_to_owner(double* buffer, int64_t count, int64_t s) {
  mpi_message(buffer, count, kMsgDouble, rsd_slice_owner(s), '+');
}

}  // namespace qv::sd
