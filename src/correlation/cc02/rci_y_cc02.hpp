// Restricted (closed-shell) CC02 energy derivatives.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// Y_oc, Y_vc, Y_vo (half of d(E0+E2)/dx at fixed T) and Y_vvoo = <ab|ij>/4, all written.
void rci_Y_CC02(const Cc02Vector<double>& Y, std::span<const double> T, const Cc02MoBlocks<const double>& mo,
                const Cc02Counts& count);

}  // namespace qv
