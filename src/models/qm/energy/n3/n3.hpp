// The QM_N3 driver family of the QM model: dense set-up, tensors, start orbitals, SCF, gradients.
#pragma once

#include "models/qm/energy/n3/n3_core.hpp"                   // qm_n3_H2, qm_n3_core, qm_n3_field: the QM_N3 core matrix
#include "models/qm/energy/n3/n3_driver.hpp"                 // qm_n3_energy: the QM_N3 energy on all processes
#include "models/qm/energy/n3/n3_kernels.hpp"                // qm_n3_eo, qm_n3_F2, qm_n3_F2w: QM_N3 dense kernels
#include "models/qm/energy/n3/n3_setup.hpp"                  // qm_n3_setup: QM_N3 counts, pair lists and owners
#include "models/qm/energy/n3/n3_start.hpp"                  // qm_n3_start, qm_n3_mixing: QM_N3 starting orbitals and their mixing
#include "models/qm/energy/n3/n3_tensors.hpp"                // qm_n3_tensors: QM_N3 stored two-electron tensors on the k share
#include "models/qm/energy/n3/n3b_driver.hpp"                  // qm_n3_energy2: the QM_N3 driver of model kind 4
#include "models/qm/energy/n3/n3_work.hpp"                     // what the steps of the QM_N3 driver share
#include "models/qm/energy/n3/n3b_work.hpp"                    // what the kind-4 driver carries from its set-up
