// The QM_N2C0 orbital driver on all processes: localised occupied and
// virtual orbitals of the effective one-electron matrix (no two-electron
// terms, no self-consistency) as atom-blocked coefficient matrices, the
// descent of the sum of the occupied orbital energies, a fourth-power
// localisation pass for its printed measures, and the descent again.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Computes no energy, gradient or dipole: nothing is written through any
// output; the printed lines are its product. Collective.
void qm_n2c0_energy(double* energy, double* gradient, double* dipole, const double* xyz, const int32_t* Z,
                    const char* qmdata, const qm_rec::QmControl& ctrl, int n, int charge, int mult);

}  // namespace qv
