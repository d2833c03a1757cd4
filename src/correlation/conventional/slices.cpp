// Slice arithmetic of the orbital-sliced records and the test limits of the
// transformations.
#include "correlation/conventional/slices.hpp"

#include "runtime/process.hpp"

namespace qv {

namespace {
int batch_limit = 0;
int64_t chunk_limit = 0;
}  // namespace

int64_t local_slices(int64_t ns) {
  if (ns <= 0 || Iproc >= ns) return 0;
  return (Nproc + ns - Iproc - 1) / Nproc;
}

void set_transform_limits(int batch, int64_t chunk) {
  batch_limit = batch > 0 ? batch : 0;
  chunk_limit = chunk > 0 ? chunk : 0;
}
int transform_batch_limit() { return batch_limit; }
int64_t transform_chunk_words() { return chunk_limit; }

}  // namespace qv
