// Spin-orbital CC02 Jacobian product with a core block.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// S += J x: the first-order change of G_oc, G_vc, G_vo, G_vvoo along the
// rotation (X_oc, X_vc, X_vo) and the amplitude direction X_vvoo.
void sci_GX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

}  // namespace qv
