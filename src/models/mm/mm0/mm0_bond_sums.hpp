// Per-atom sums of the MM0 bond column bn over the molecule's bond lists.
#pragma once
#include <cstdint>

namespace qv {

// sums[i] and sums[j] += bn of the bond row of each pair j < i listed in i's
// row (the plain row for multiplicity 0, the variant row of the slot
// otherwise; a missing slot or row is skipped).
void mm_coK(double* sums, const int32_t* types, const int32_t* bonds, const int32_t* orders,
            const unsigned char* block, int width, int N);

}  // namespace qv
