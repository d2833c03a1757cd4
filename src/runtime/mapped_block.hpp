// The run's two large blocks, the arena and the record store held in memory,
// taken straight from the system: zero-filled as each page is first touched,
// with a page on either side that faults on any access. A sanitizer build's
// allocator would write the shadow of the whole block when it is taken and
// again when it is given back (a third of a second of every start there for
// the default sizes); in Release the system allocator maps such blocks
// anyway.
#pragma once

#include <cstdint>

namespace qv {

// A block of bytes (0 taken as 1), page-aligned and zero; null when the
// system refuses it.
void* map_block(uint64_t bytes);
// Gives back a block of map_block with the size it was asked for; null is
// ignored.
void unmap_block(void* block, uint64_t bytes);

}  // namespace qv
