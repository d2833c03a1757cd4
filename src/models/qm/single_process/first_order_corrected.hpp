// Model kind 4 of the single-process QM driver: the SCF of the first shell
// set alone, corrected by the second-order coupling energy of the second
// set at the SCF density, with the orbital relaxation of that correction
// (one response solve) in the gradient and the dipole, and the response to
// every coordinate and field component in the second derivatives.
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// off: the combined atom offsets (2 natm + 1), wgrp the shell groups of the
// weighted form; n, m the functions of the two sets; nalpha, nbeta the
// electrons; lim the SCF limits. Energy, gradient, dipole, copies and
// analyses, Hessian, dipole derivatives and polarisability as the caller
// asks.
void qm_corrected_scf_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha,
                         int nbeta, const Qm1pLimits& lim);

}  // namespace qv
