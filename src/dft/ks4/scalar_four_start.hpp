// Start orbitals of the scalar four-component Kohn-Sham SCF (records:
// records.hpp). Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// The electronic (upper) half of the one-electron problem [H_LL H_LS; H_LS^T
// H_SS] in the metric [S_LL, S_SS], from HDFs4a's set-up: "Ca" (C_L, C_S,
// n x n each) and "ea" (n), and the same "Cb", "eb" for separate spins. The
// spinor start of the guess has no real large/small form, so the bare
// nuclei give the start.
void scf4_start(const rec::ScfSettings& scf, const FunctionalDescriptor& functional);

}  // namespace qv
