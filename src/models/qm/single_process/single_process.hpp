// One-process energies of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/single_process/qm_energy_1p.hpp"  // qm_energy_1p, qm_limits_1p, qm_occupations: the driver frame
#include "models/qm/single_process/rotation_space.hpp"  // VoSpace, qm_vo_density, qm_vo_project: the rotation space
#include "models/qm/single_process/response_solver.hpp"  // qm_XHF_1p, qm_vo_hessian_product, qm_vo_fock_terms: the response solve
#include "models/qm/single_process/f11_coupling.hpp"  // qm_F11, qm_F11w, qm_F11a and their x forms, qm_sm, qm_w1: second-shell-set coupling
