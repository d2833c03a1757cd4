// The QM_N2C and QM_N2C0 driver family of the QM model: localised orbitals, their SCF, response and gradient.
#pragma once

#include "models/qm/energy/n2c/n2c_driver.hpp"                // qm_n2c_energy: the QM_N2C energy on localised orbitals
#include "models/qm/energy/n2c/n2c_fock.hpp"                  // qm_n2c_fock2: QM_N2C two-electron Fock terms of a density
#include "models/qm/energy/n2c/n2c_response.hpp"              // qm_n2c_X: QM_N2C coupled rotation response
#include "models/qm/energy/n2c/n2c_scf.hpp"                   // qm_n2c_scf: QM_N2C SCF iterations on localised rows
#include "models/qm/energy/n2c/n2c_start_orbitals.hpp"        // qm_n2c_start: QM_N2C start orbitals from hybrid clusters
#include "models/qm/energy/n2c/n2c0_driver.hpp"                // qm_n2c0_energy: the QM_N2C0 localised orbitals, no energy
#include "models/qm/energy/n2c/n2c_correction.hpp"             // qm_n2c_F2: QM_N2C second-order coupling to shell set 1
#include "models/qm/energy/n2c/n2c_gradient.hpp"               // qm_n2c_gradient: the QM_N2C nuclear gradient
#include "models/qm/energy/n2c/n2c_work.hpp"                   // what the QM_N2C stages share
