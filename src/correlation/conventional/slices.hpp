// Orbital-sliced records: one name on every process, the blocks of a range
// of orbitals dealt round-robin. Slice g (counted within the range) lives on
// process g mod Nproc at local position g / Nproc; a process holds
// (Nproc + ns - Iproc - 1) / Nproc of ns slices (none when Iproc >= ns).
// Loops over slices run g = 0 .. ns-1 on every process so that all of them
// meet every broadcast and reduction in the same order.
#pragma once
#include <cstdint>

namespace qv {

// Slices of a range of ns held by this process.
int64_t local_slices(int64_t ns);
// The process holding slice g, and its block position there.
inline int slice_owner(int64_t g, int nproc) { return static_cast<int>(g % nproc); }
inline int64_t slice_position(int64_t g, int nproc) { return g / nproc; }

// Test hooks of the transformations: batch > 0 caps the orbitals per pass
// over the integral record; chunk > 0 sets the words of the stream buffer of
// the back-transformation (at least the largest block + 2). 0 restores the
// default.
void set_transform_limits(int batch, int64_t chunk);
int transform_batch_limit();
int64_t transform_chunk_words();

}  // namespace qv
