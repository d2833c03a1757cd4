// Unrestricted CC02 Jacobian product.
#pragma once

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// Adds J x to the nine blocks of G (co, cv, ov of each spin, aa, bb, ab):
// the first-order change of the outputs of uci_G_CC02_c along the rotations
// co, cv, ov of each spin and the doubles aa, bb, ab of X. The oocc blocks,
// I_cvoc and I_ovvc (blocks the transpose reads) are not read.
void uci_GX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& X,
                   const UciMoBlocks<const double>& mo, const UciCounts& count);

}  // namespace qv
