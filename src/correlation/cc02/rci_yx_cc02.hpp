// Restricted (closed-shell) CC02 multiplier terms: the transpose of the Jacobian product.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// S += J^T z for the multipliers (Z_oc, Z_vc, Z_vo, Z_vvoo, pair-symmetric):
// the spin-orbital multiplier terms of the closed shell, alpha blocks (the
// argument list of rci_GX_CC02).
void rci_YX_CC02(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& Z,
                 const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

}  // namespace qv
