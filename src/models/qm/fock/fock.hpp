// Fock matrices of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/fock/coulomb_1p.hpp"  // qm_FJ0_1p ... qm_FJ3_1p, qm_DJ*_1p: single-process J and its products
