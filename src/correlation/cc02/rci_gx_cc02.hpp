// Restricted (closed-shell) CC02 Jacobian product.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// S += J x: the first-order change of G_oc, G_vc, G_vo, G_vvoo of rci_G_CC02
// along the rotation (X_oc, X_vc, X_vo) and the pair-symmetric doubles X_vvoo.
void rci_GX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& X,
                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

}  // namespace qv
