// Fock matrices of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/fock/coulomb_1p.hpp"  // qm_FJ0_1p ... qm_FJ3_1p, qm_DJ*_1p: single-process J and its products
#include "models/qm/fock/dispersion_z_1p.hpp"  // qm_F6J_1p, qm_F6K_1p, qm_FZ_1p ...: single-process r^-6 and Z
#include "models/qm/fock/exchange_1p.hpp"      // qm_FK0_1p ... qm_DK10_1p: single-process K and its products
