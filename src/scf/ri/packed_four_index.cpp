// The packed four-index array (packed_four_index.hpp). The writers store each
// unique shell quartet once over all processes, so values are stored, not
// added, and the sum of the private copies assembles the array. The record is
// read through the block reader, which completes a block cut by the end of
// a read window. Every process holds the whole array (about N^4 / 8 doubles):
// a small-basis tool, and the arena is checked before the array is taken.
// Tests: tests/scf/ri/packed_four_index_test.cpp, fitted_mpi_test.cpp.
#include "scf/ri/packed_four_index.hpp"

#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

int64_t packed_four_index_size(int64_t N) {
  const int64_t T = packed_size(N);
  return packed_size(T);
}

int64_t packed_four_index(int64_t p, int64_t q, int64_t r, int64_t s) {
  return packed_index(packed_index(p, q), packed_index(r, s));
}

void mRnnnn(double* array, const double* values, const int32_t* first, int i, int j, int k, double factor, int l) {
  for (int64_t a = first[i]; a < first[i + 1]; ++a)
    for (int64_t b = first[j]; b < first[j + 1]; ++b) {
      const int64_t P = packed_index(a, b);
      for (int64_t c = first[k]; c < first[k + 1]; ++c)
        for (int64_t d = first[l]; d < first[l + 1]; ++d)
          array[packed_index(P, packed_index(c, d))] = factor * *values++;
    }
}

void RnnnnI(const char* output, const char* input, int restore) {
  block_record::BlockReader reader = block_record::block_reader_open(input, nullptr, 1);
  const int64_t N = reader.first[reader.shells];
  const int64_t size = packed_four_index_size(N);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(size) > free_bytes / 8)
    stopf(" packed four-index array of %lld functions needs %lld MB, the memory has %lld MB free\n",
          static_cast<long long>(N), static_cast<long long>(size / 131072 + 1),
          static_cast<long long>(free_bytes / 1048576));
  double* array = arena_alloc<double>(size);
  clear(array, size, 0.0);
  block_record::BlockEntry e;
  const double* values = nullptr;
  while (block_record::block_reader_next(reader, e, &values)) {
    const double factor = restore != 0 ? 1.0 / block_record::coincidence_factor(e.i, e.j, e.k, e.l) : 1.0;
    mRnnnn(array, values, reader.first, e.i, e.j, e.k, factor, e.l);
  }
  mpi_message(array, size, kMsgDouble, 0, '+');
  if (master) disk_write(output, 0, array, 8 * size);
  arena_free(array);
  block_record::block_reader_close(reader);
}

}  // namespace qv
