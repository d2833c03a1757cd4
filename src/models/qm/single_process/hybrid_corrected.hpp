// Model kind 8 of the single-process QM driver: the hybrid-orbital SCF of
// the first shell set, corrected by its second-order energy between the
// orbital groups and by the coupling energy of the second set, with the
// orbital relaxation of both corrections (one response solve) in the
// gradient and the dipole, and the response to every coordinate and field
// component in the second derivatives.
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// off: the combined atom offsets (2 natm + 1), wgrp the shell groups of the
// weighted coupling; n, m the functions of the two sets; nalpha, nbeta the
// electrons; lim the SCF limits. Energy, gradient, dipole, Hessian, dipole
// derivatives and polarisability as the caller asks (no orbitals out).
void qm_hybrid_scf_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha, int nbeta,
                      const Qm1pLimits& lim);

}  // namespace qv
