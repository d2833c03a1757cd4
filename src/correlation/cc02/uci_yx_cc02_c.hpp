// Unrestricted CC02 multiplier terms: the transpose of the Jacobian product.
#pragma once

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// Adds J^T z to the nine blocks of G for the multipliers Z (co, cv, ov of
// each spin, aa, bb, ab), the transpose of uci_GX_CC02_c under the dot
// product with weight 4 on the alpha-beta doubles; the blocks of mo are those
// of uci_GX_CC02_c.
void uci_YX_CC02_c(const UciVector<double>& G, const UciDoubles<const double>& T, const UciVector<const double>& Z,
                   const UciMoBlocks<const double>& mo, const UciCounts& count);

}  // namespace qv
