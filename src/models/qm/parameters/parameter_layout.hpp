// Layout of the QM parameter block: qm_pset makes a block from the
// declarations of a "$qmdata" text, qm_pmem sets every pointer of a block
// from its header alone (after any read, broadcast or move).
#pragma once

#include <cstdint>

namespace qv {

// Per-element arrays of 103 entries indexed by Z: pair class, L0 (negative:
// no type), L1, L2, and four electron counts per element; the 64-byte "m"
// record; nk and nx of the "l" line. Stores the new arena block in *block.
void qm_pset(char** block, const int32_t* cls, const int32_t* L0, const int32_t* L1, const int32_t* L2,
             const int32_t* electrons, const char* m_record, int nk, int nx);
void qm_pmem(char* block);

}  // namespace qv
