// Spin-orbital CC02 energy derivatives with a core block.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// Y_oc, Y_vc, Y_vo (d(E0+E2)/dx at fixed T) and Y_vvoo (dE2/dt), all cleared first.
void sci_Y_CC02_c(const Cc02Vector<double>& Y, std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                  const Cc02Counts& count);

}  // namespace qv
