// Spin-orbital CC02 energies, Fock blocks and residuals with a core block.
#pragma once

#include "correlation/cc02/cc02_blocks.hpp"

namespace qv {

// E0, E2 (hartree), G_oc, G_vc, G_vo, G_vvoo and f_cc, f_oo, f_vv, all written,
// from T and the MO blocks of h and <pq||rs>.
void sci_G_CC02_c(double* E0, double* E2, const Cc02Vector<double>& G, const Cc02Fock<double>& F,
                  std::span<const double> T, const Cc02MoBlocks<const double>& mo, const Cc02Counts& count);

}  // namespace qv
