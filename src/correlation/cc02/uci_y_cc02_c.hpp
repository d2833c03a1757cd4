// Unrestricted CC02 right-hand sides of the multiplier equations.
#pragma once

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// Y: co, cv, ov of each spin (d(E0+E2)/d(angle) at fixed doubles) and aa,
// bb, ab (a quarter of the integral blocks of E2), all cleared first.
void uci_Y_CC02_c(const UciVector<double>& Y, const UciDoubles<const double>& T, const UciMoBlocks<const double>& mo,
                  const UciCounts& count);

}  // namespace qv
