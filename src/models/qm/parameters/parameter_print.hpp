// The QM parameter printer: a block written back as one group of
// "$qmdata" text that the reader accepts.
#pragma once

namespace qv {

// Writes the block to standard output under the first line heading
// ("$qmdata", or "*qmdata" for intermediate sets); bit 0 of the block's
// print option writes zeros too, bit 1 runs the pair kinds over the types
// instead of the pair classes.
void qm_print(const char* block, const char* heading);

}  // namespace qv
