// Spin-orbital CC02 multiplier product of the residual Jacobian with a core block.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// S += J^T z: the derivatives of sum z.G (multipliers Z_oc, Z_vc, Z_vo, Z_vvoo)
// with respect to the rotation parameters and, antisymmetrised, the amplitudes.
void sci_YX_CC02_c(const Cc02Vector<double>& S, std::span<const double> T, const Cc02Vector<const double>& Z,
                   const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

}  // namespace qv
