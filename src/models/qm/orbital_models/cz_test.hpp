// The Cz test of the QM bench: orbitals turned by pair rotations to minimise
// the distance-weighted delocalisation penalty with a Fock term.
#pragma once

#include <cstdint>

namespace qv {

// Collective. F packed over offsets[natoms] functions, xyz bohr; penalty[0]
// weighs the penalty of the joint runs; distance (d0, d1) bohr gives the pair
// weights (all 1 for d0 <= 0). t = 0 the population and fourth-power
// localisations (master), 1 the derivative check of the coupling form, 2 the
// occupied and virtual penalty runs then the joint run, 3 the coupling form
// from the unit matrix then the joint run.
void qm_t_Cz_test(const double* F, const double* xyz, const int32_t* offsets, const double* penalty,
                  const double* distance, int No, int natoms, int t);

}  // namespace qv
