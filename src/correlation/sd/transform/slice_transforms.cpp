// Slice kernels of the integral transformation: out = in C or C^T in per
// slice, with the slice's blocks seen as matrices of the numerical library
// (first index fastest). One arena block holds the output slice, the input
// slice, the orbital columns and, where the new index lands between others,
// one N x count product that submat puts in place.
//
// Tests: tests/correlation/sd/transform_test.cpp (each kernel against its
// formula in dense loops on random slices, 1, 2, 3 and 5 processes).
#include "correlation/sd/transform/slice_transforms.hpp"

#include <cstdint>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Views into the one arena block that transform_slices allocates. `out` is the start of that
// block, so freeing the block ends all four, and they must not be kept past the `apply` call.
struct SliceBuffers {
  double* out;
  double* in;
  double* C;
  double* scratch;
};

// Reads and broadcasts the orbital columns, then for every owned slice reads
// `in` (in_size doubles), lets `apply` fill out_size doubles and writes them.
template <class Apply>
void transform_slices(const char* out, const char* in, const char* orbitals, int N, int first, int count, int slices,
                      int64_t in_size, int64_t out_size, int64_t scratch_size, Apply apply, bool update = false) {
  // A negative count is treated as zero, so neither the block size nor the broadcast length can go
  // negative.
  const int64_t nc = int64_t{N} * (count > 0 ? count : 0);
  // The extra double keeps the request above zero when every part is empty.
  double* block = arena_alloc<double>(out_size + in_size + nc + scratch_size + 1);
  SliceBuffers b{block, block + out_size, block + out_size + in_size, block + out_size + in_size + nc};
  if (master && nc > 0) disk_read(orbitals, 8 * int64_t{N} * first, b.C, 8 * nc);
  // Stands outside the ownership test because the broadcast is collective: a process that owns no
  // slice must still take part.
  mpi_message(b.C, nc, kMsgDouble, 0, 'b');
  for (int64_t s = 0; s < slices; ++s) {
    if (!rsd_owns(s)) continue;
    // The slot is the same in both records but the byte offsets differ with the slice sizes. With
    // 3 processes, slice 7 is slot 2, read at 16 * in_size and written at 16 * out_size.
    const int64_t slot = rsd_slice_slot(s);
    if (out_size == 0) continue;
    if (in_size > 0) disk_read(in, 8 * slot * in_size, b.in, 8 * in_size);
    // Loads the block already stored so that `apply` can add to it; without `update`, `apply` has
    // to overwrite all of `out`, which still holds the previous slice's result.
    if (update) disk_read(out, 8 * slot * out_size, b.out, 8 * out_size);
    apply(b);
    disk_write(out, 8 * slot * out_size, b.out, 8 * out_size);
  }
  arena_free(block);
}

}  // namespace

void rsd_RnmnjCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int slices) {
  // The untouched index r takes the place of k, hence m = N. The callee takes m before count, the
  // reverse of rsd_RnmjkCmi.
  rsd_RnmikCmj(out, in, orbitals, N, first, N, count, slices);
}

void rsd_RnnmjCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int slices) {
  const int64_t n = N, np = packed_size(n);
  // The pair is only a row label here, so the slice is a full np x N matrix and is never unpacked.
  // For N = 3 that is 6 x 3 times 3 x count.
  transform_slices(out, in, orbitals, N, first, count, slices, np * n, np * count, 0, [&](const SliceBuffers& b) {
    mulmm(b.in, b.C, b.out, static_cast<int>(np), N, count, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  });
}

void rsd_RnjmkCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m,
                  int slices) {
  const int64_t n = N;
  transform_slices(out, in, orbitals, N, first, count, slices, n * n * m, n * count * m, 0,
                   [&](const SliceBuffers& b) {
                     // The new index lands before k, so each product is contiguous in the output
                     // and needs no scratch.
                     for (int64_t k = 0; k < m; ++k)
                       mulmm(b.in + k * n * n, b.C, b.out + k * n * count, N, N, count, 1.0, 0.0, kStoreFull,
                             kStoreFull, kStoreFull);
                   });
}

void rsd_RnmikCmj(const char* out, const char* in, const char* orbitals, int N, int first, int m, int count,
                  int slices) {
  const int64_t n = N, np = packed_size(n);
  transform_slices(out, in, orbitals, N, first, count, slices, np * m, n * m * count, n * count,
                   [&](const SliceBuffers& b) {
                     for (int k = 0; k < m; ++k) {
                       mulmm(b.in + k * np, b.C, b.scratch, N, N, count, 1.0, 0.0, kStorePacked, kStoreFull,
                             kStoreFull);
                       // With x slowest, the columns of one product are N * m apart in the output,
                       // so it is formed in scratch and placed at rows k * N onward. For N = 3, m
                       // = 2, column x = 1 of block k = 1 starts at 3 + 6 = 9.
                       submat(b.out, b.scratch, N * m, count, kStoreFull, k * N, 0, N, count, 0);
                     }
                   });
}

void rsd_RnmjkCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m,
                  int slices) {
  const int64_t n = N, np = packed_size(n);
  transform_slices(out, in, orbitals, N, first, count, slices, np * m, n * count * m, 0,
                   [&](const SliceBuffers& b) {
                     for (int64_t k = 0; k < m; ++k)
                       mulmm(b.in + k * np, b.C, b.out + k * n * count, N, N, count, 1.0, 0.0, kStorePacked,
                             kStoreFull, kStoreFull);
                   });
}

void rsd_RmjklCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices) {
  const int64_t n = N, rest = int64_t{m1} * m2;
  transform_slices(out, in, orbitals, N, first, count, slices, n * rest, int64_t{count} * rest, 0,
                   [&](const SliceBuffers& b) {
                     // The transformed index is the fastest, so y and z merge into one column
                     // index and a single product covers the slice: count 4, N 10, m1 3, m2 2
                     // gives 4 x 10 times 10 x 6.
                     mulmm(b.C, b.in, b.out, count, N, static_cast<int>(rest), 1.0, 0.0, kStoreTransposed,
                           kStoreFull, kStoreFull);
                   });
}

void usd_RmjklCmi(const char* out, const char* in, const char* orbitals, int N, int first, int count, int m1, int m2,
                  int slices, int mode) {
  // Subtracting a block's transpose in place needs square blocks, so this is checked before
  // anything is allocated or broadcast.
  if (mode == -1 && count != m1)
    stopf("\n usd_RmjklCmi('%s'): antisymmetrised block needs count = m1 (count %d, m1 %d)\n", out, count, m1);
  const int64_t n = N, rest = int64_t{m1} * m2, block = int64_t{count} * m1;
  transform_slices(out, in, orbitals, N, first, count, slices, n * rest, int64_t{count} * rest, 0,
                   [&](const SliceBuffers& b) {
                     mulmm(b.C, b.in, b.out, count, N, static_cast<int>(rest), 1.0, 0.0, kStoreTransposed,
                           kStoreFull, kStoreFull);
                     // Entries 5 at (x, y) and 3 at (y, x) become 2 and -2, and the diagonal
                     // becomes zero.
                     if (mode == -1)
                       for (int64_t z = 0; z < m2; ++z) tposm(b.out + z * block, b.out + z * block, count, 1.0, -1.0);
                   });
}

void usd_RmiklCmj(const char* out, const char* in, const char* orbitals, int N, int first, int m1, int count, int m2,
                  int slices) {
  const int64_t n = N, block = int64_t{m1} * count;
  // `out` must already hold the direct part; every call subtracts again, so a repeated call would
  // count the exchange twice.
  transform_slices(
      out, in, orbitals, N, first, count, slices, n * m1 * m2, block * m2, 0,
      [&](const SliceBuffers& b) {
        // The product comes out as [x, y] while the stored block is [y, x], so the target is
        // marked transposed. Factors -1 and 1 subtract from the values that `update` loaded.
        for (int64_t z = 0; z < m2; ++z)
          mulmm(b.C, b.in + z * n * m1, b.out + z * block, count, N, m1, -1.0, 1.0, kStoreTransposed, kStoreFull,
                kStoreTransposed);
      },
      true);
}

}  // namespace qv
