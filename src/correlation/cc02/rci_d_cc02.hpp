// Restricted (closed-shell) CC02 relaxed densities.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// Adds the six one-particle and seventeen two-particle blocks (coefficients
// of <pq|rs>) with 2 sum h.D1 + sum V.D2 = E0 + E2 + 2 z.G + 4 (2Z - Z~).R2;
// the caller clears the outputs.
void rci_D_CC02(const Cc02MoBlocks<double>& P, std::span<const double> T, const Cc02Vector<const double>& Z,
                const Cc02Counts& count);

}  // namespace qv
