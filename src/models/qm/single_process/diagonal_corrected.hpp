// Model kind 5 of the single-process QM driver: the orbitals of one fixed
// start matrix (no SCF), the model energy of their density corrected by the
// second-order occupied-virtual energy of those orbitals and the coupling
// energy of the second shell set, with the uncoupled orbital relaxation of
// both corrections in the gradient and the dipole, and its second
// derivatives.
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// off: the combined atom offsets (2 natm + 1), wgrp the shell groups of the
// weighted form; n, m the functions of the two sets; nalpha, nbeta the
// electrons. Energy, gradient, dipole, Hessian, dipole derivatives and
// polarisability as the caller asks.
void qm_corrected_diagonal_1p(const Qm1pCall& c, const int32_t* off, const int32_t* wgrp, int n, int m, int nalpha,
                              int nbeta);

}  // namespace qv
