// The density record of the purification driver, one per process: int32
// row offsets of this process's blocks of D (atoms + 1, from 0), the int32
// column atom of each stored block, then the blocks' doubles in storage
// order (block (i, j): the set-0 functions of atom i by those of j, row by
// row).
#pragma once

#include <cstdint>

namespace qv {

struct QmN2bSetup;
struct SparseBlockMatrix;

// D (symmetric by half, on the arena) from the records of all processes,
// laid out anew over this geometry's domains (the blocks a process kept
// need not be its own any longer). Null when the record is missing on any
// process. Collective.
SparseBlockMatrix* qm_n2d_read_density(const char* record, const QmN2bSetup& s);

// This process's blocks of D into the record. The store resizes only its
// newest record: an older one that is too small is left holding no blocks,
// so that the next evaluation starts afresh.
void qm_n2d_write_density(const char* record, const SparseBlockMatrix* D, int n);

}  // namespace qv
