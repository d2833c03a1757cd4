// Unrestricted CC02 relaxed densities.
#pragma once

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// Adds to P, under the name of each block uci_G_CC02_c reads (the h blocks of
// both spins and its 49 two-electron blocks), its coefficient in the CC02
// Lagrangian (of A = <pq||rs> in the same-spin blocks, of I = <pq|rs> in the
// mixed ones) from the doubles and the multipliers Z; the caller clears P.
void uci_D_CC02_c(const UciMoBlocks<double>& P, const UciDoubles<const double>& T, const UciVector<const double>& Z,
                  const UciCounts& count);

}  // namespace qv
