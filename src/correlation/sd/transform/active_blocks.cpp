// Active-space blocks for the configuration-interaction engines: gathering
// the distributed all-active integral block into the canonical doubly
// packed array (each element written by the owner of the slice of its
// larger first-pair orbital, the arrays summed onto the master), its
// inverse, and the one-electron triangles. Block element [x, y, z, s]
// corresponds to the packed element (P(s, y), P(x, z)).
//
// Tests: tests/correlation/sd/active_blocks_test.cpp.
#include "correlation/sd/transform/active_blocks.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_Rikjl(const char* packed, const char* block, int n) {
  const int64_t A = packed_size(n), AA = packed_size(A), n3 = int64_t{n} * n * n;
  double* out = arena_alloc<double>(AA + n3);
  double* slice = out + AA;
  std::fill(out, out + AA, 0.0);
  for (int64_t s = 0; s < n; ++s) {
    if (!rsd_owns(s)) continue;
    disk_read(block, 8 * rsd_slice_slot(s) * n3, slice, 8 * n3);
    for (int64_t w = 0; w <= s; ++w) {
      const int64_t I = packed_index(s, w);
      for (int64_t k = 0; k <= s; ++k)
        for (int64_t v = 0; v <= k; ++v) {
          const int64_t K = packed_index(k, v);
          if (K <= I) out[packed_size(I) + K] = slice[v + n * (w + int64_t{n} * k)];
        }
    }
  }
  mpi_message(out, AA, kMsgDouble, 0, '+');
  if (master) disk_write(packed, 0, out, 8 * AA);
  arena_free(out);
}

void rsd_Pikjl(const char* packed, const char* block, int n) {
  const int64_t A = packed_size(n), AA = packed_size(A), n3 = int64_t{n} * n * n;
  double* in = arena_alloc<double>(AA + n3);
  double* slice = in + AA;
  if (master) disk_read(packed, 0, in, 8 * AA);
  mpi_message(in, AA, kMsgDouble, 0, 'b');
  for (int64_t s = 0; s < n; ++s) {
    if (!rsd_owns(s)) continue;
    for (int64_t z = 0; z < n; ++z)
      for (int64_t y = 0; y < n; ++y)
        for (int64_t x = 0; x < n; ++x)
          slice[x + n * (y + int64_t{n} * z)] = in[packed_index(packed_index(s, y), packed_index(x, z))];
    disk_write(block, 8 * rsd_slice_slot(s) * n3, slice, 8 * n3);
  }
  arena_free(in);
}

void rsd_Fij(const char* packed, const char* square, int n) {
  const int64_t nn = int64_t{n} * n, A = packed_size(n);
  double* sq = arena_alloc<double>(nn + A);
  double* tr = sq + nn;
  disk_read(square, 0, sq, 8 * nn);
  for (int64_t y = 0; y < n; ++y)
    for (int64_t x = 0; x <= y; ++x) tr[packed_size(y) + x] = sq[x + n * y];
  disk_write(packed, 0, tr, 8 * A);
  arena_free(sq);
}

void rsd_Dij(const char* packed, const char* square, int n) {
  const int64_t nn = int64_t{n} * n, A = packed_size(n);
  double* sq = arena_alloc<double>(nn + A);
  double* tr = sq + nn;
  disk_read(packed, 0, tr, 8 * A);
  for (int64_t y = 0; y < n; ++y)
    for (int64_t x = 0; x < n; ++x) sq[x + n * y] = tr[packed_index(x, y)];
  disk_write(square, 0, sq, 8 * nn);
  arena_free(sq);
}

}  // namespace qv
