// Spin-orbital CC02 relaxed densities with a core block.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// The nineteen density blocks of L = E0 + E2 + z.G over the h and <pq||rs>
// blocks of sci_G_CC02_c, added to blocks that are zero on entry.
void sci_D_CC02_c(const Cc02MoBlocks<double>& P, std::span<const double> T, const Cc02Vector<const double>& Z,
                  const Cc02Counts& count);

}  // namespace qv
