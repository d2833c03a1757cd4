// The QM_N2 driver family of the QM model: set-up, core, energy, SCF, Newton steps, gradient.
#pragma once

#include "models/qm/energy/n2/n2_core.hpp"                   // qm_n2_core: QM_N2 core Fock matrix and core energy
#include "models/qm/energy/n2/n2_driver.hpp"                 // qm_n2_energy: the QM_N2 energy on all processes
#include "models/qm/energy/n2/n2_energy.hpp"                 // qm_n2_EF: QM_N2 energy and Fock matrix of one evaluation
#include "models/qm/energy/n2/n2_gradient.hpp"               // qm_n2_gradient: the QM_N2 nuclear gradient
#include "models/qm/energy/n2/n2_newton_model.hpp"           // qm_n2_Z, invr2: QM_N2 Newton model and preconditioner
#include "models/qm/energy/n2/n2_newton_step.hpp"            // qm_n2_H, qm_n2_X: QM_N2 model operator and Newton step
#include "models/qm/energy/n2/n2_purification.hpp"           // qm_n2_D0: QM_N2 start density by purification
#include "models/qm/energy/n2/n2_scf.hpp"                    // qm_n2_scf, qm_n2_HX: QM_N2 SCF and its exact curvature
#include "models/qm/energy/n2/n2_second_order.hpp"           // qm_n2_F2, qm_n2_F2x: QM_N2 coupling to shell set 1
#include "models/qm/energy/n2/n2_setup.hpp"                  // qm_n2_setup, qm_n2_matrix: QM_N2 lists and owners
