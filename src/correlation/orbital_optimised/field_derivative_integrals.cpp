// The dense field-derivative arrays (field_derivative_integrals.hpp). The
// writers store each unique shell quartet once over all processes, so values
// are stored, not added, and the sum of the private copies assembles them.
// Within a block of equal bra (or ket) shells both orders of a function pair
// come by; the values are odd under that exchange, so both stores agree.
// The record runs [i][j][k][l] with the ket's lower shell fastest and its
// first planes odd in the ket pair: the placement kernel, whose first shell
// is the fastest and whose first pair carries the sign, takes (l, k, j, i).
#include "correlation/orbital_optimised/field_derivative_integrals.hpp"

#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {
constexpr int kPlanes = 6;
}  // namespace

void mRnnnn2(double* T, const double* values, const int32_t* first, int I, int J, int K, double factor, int L,
             int64_t M, int mode) {
  for (int64_t s = first[L]; s < first[L + 1]; ++s)
    for (int64_t r = first[K]; r < first[K + 1]; ++r) {
      const int64_t rs = packed_index(r, s);
      for (int64_t q = first[J]; q < first[J + 1]; ++q)
        for (int64_t p = first[I]; p < first[I + 1]; ++p) {
          const double w = factor * *values++;
          const int64_t pq = packed_index(p, q);
          if (mode >= 0)
            T[rs * M + pq] = q >= p ? w : -w;
          else
            T[pq * M + rs] = s >= r ? w : -w;
        }
    }
}

void RnnnnhI(const char* output, const char* input, int scale) {
  block_record::BlockReader reader = block_record::block_reader_open(input, nullptr, kPlanes);
  const int64_t N = reader.first[reader.shells];
  const int64_t M = packed_size(N);
  const int64_t size = 3 * M * M;
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(size) > free_bytes / 8)
    stopf(" field-derivative arrays of %lld functions need %lld MB, the memory has %lld MB free\n",
          static_cast<long long>(N), static_cast<long long>(size / 131072 + 1),
          static_cast<long long>(free_bytes / 1048576));
  double* T = arena_alloc<double>(size);
  clear(T, size, 0.0);
  block_record::BlockEntry e;
  const double* values = nullptr;
  while (block_record::block_reader_next(reader, e, &values)) {
    const double f = scale != 0 ? 1.0 / block_record::coincidence_factor(e.i, e.j, e.k, e.l) : 1.0;
    const int64_t v = e.size / kPlanes;
    for (int c = 0; c < kPlanes; ++c)
      mRnnnn2(T + (c % 3) * M * M, values + c * v, reader.first, e.l, e.k, e.j, f, e.i, M, c < 3 ? 0 : -1);
  }
  mpi_message(T, size, kMsgDouble, 0, '+');
  if (master) disk_write(output, 0, T, 8 * size);
  arena_free(T);
  block_record::block_reader_close(reader);
}

}  // namespace qv
