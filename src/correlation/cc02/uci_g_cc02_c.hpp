// Unrestricted CC02 energies, Fock-like blocks, orbital gradient and doubles residual.
#pragma once

#include "correlation/cc02/uci_blocks.hpp"

namespace qv {

// E0, E2 (hartree), the gradient blocks co, cv, ov of each spin and the
// residuals aa, bb, ab in G, and the blocks cc, oo, vv of each spin in F (its
// other blocks unused), all written, from the doubles and the MO blocks of h,
// A = <pq||rs> (same spin) and I = <pq|rs> (mixed spin, p and r of the first
// spin).
void uci_G_CC02_c(double* E0, double* E2, const UciVector<double>& G, const UciFock<double>& F,
                  const UciDoubles<const double>& T, const UciMoBlocks<const double>& mo, const UciCounts& count);

}  // namespace qv
