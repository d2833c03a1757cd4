// The QM_N2D driver of the QM model: the purified density, its SCF and gradient.
#pragma once
#include "models/qm/energy/n2d/n2d_driver.hpp"                 // qm_n2d_energy: the QM_N2D energy from the purified density
#include "models/qm/energy/n2d/n2d_record.hpp"                 // qm_n2d_write_density: its density record, one per process
#include "models/qm/energy/n2d/n2d_scf.hpp"                    // what its SCF and gradient share
