// Header reading and batch sizing shared by the transformations.
#include "correlation/conventional/record_shells.hpp"

#include <algorithm>

#include "correlation/conventional/slices.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace br = block_record;

RecordShells read_record_shells(const char* integrals, int N) {
  RecordShells h;
  int32_t w[2] = {0, 0};
  disk_read(integrals, br::kBlocksAt, &h.blocks, 8);
  disk_read(integrals, br::kValuesAt, &h.values, 8);
  // One 8-byte read fills two 32-bit fields, the largest entry first and the shell count second.
  disk_read(integrals, br::kLargestAt, w, 8);
  h.largest = w[0];
  h.ns = w[1];
  // The shell count must pass here first, since it sizes the table's allocation and read below.
  if (h.blocks < 0 || h.values < 0 || h.largest < 1 || h.ns < 1 || h.ns > br::kMaxShells)
    stopf("\n%d: integral record '%s': bad header (%lld blocks, %lld values, largest %lld, %d shells)\n", Iproc,
          integrals, static_cast<long long>(h.blocks), static_cast<long long>(h.values),
          static_cast<long long>(h.largest), h.ns);
  h.starts = arena_alloc<int32_t>(int64_t{h.ns} + 1);
  disk_read(integrals, br::kTableAt, h.starts, 4 * (int64_t{h.ns} + 1));
  // Starts must rise strictly from 0 to N, so no shell is empty: for N = 7, 0 1 4 7 passes and 0 4
  // 4 7 stops.
  bool sound = h.starts[0] == 0 && h.starts[h.ns] == N;
  for (int s = 0; s < h.ns && sound; ++s) sound = h.starts[s + 1] > h.starts[s];
  if (!sound)
    stopf("\n%d: integral record '%s' does not describe %d functions in %d shells\n", Iproc, integrals, N, h.ns);
  return h;
}

// The ns + 1 32-bit starts are rounded up to whole doubles: ns = 4 gives 5 starts in 3 doubles.
int64_t reader_doubles(int64_t largest, int ns) {
  // The reader's shell table and the arena's block headers besides.
  return largest + br::chunk_words(largest) + (int64_t{ns} + 2) / 2 + 64;
}

int batch_size(int64_t per_orbital, int64_t reserve, int count) {
  uint64_t free = 0;
  memm(&free, 0, 'm');
  // Signed, so a reserve above the free space gives a negative room instead of wrapping round.
  const int64_t room = static_cast<int64_t>(free / 8) - reserve;
  // Room 1000 at 300 per orbital gives 3; without room the batch is still 1.
  int64_t nb = per_orbital > 0 && room > 0 ? room / per_orbital : 1;
  nb = std::min<int64_t>(nb, std::max(count, 1));
  if (transform_batch_limit() > 0) nb = std::min<int64_t>(nb, transform_batch_limit());
  int32_t b = static_cast<int32_t>(std::max<int64_t>(nb, 1));
  mpi_message(&b, 1, kMsgInt32, 0, 'b');
  return b;
}

}  // namespace qv
