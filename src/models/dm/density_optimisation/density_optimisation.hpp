// Density optimisation of the DM model: the entry points of the folder.
//
//   dm_fdd1_opt.hpp  the dd1 fixed-point solver dm_fdd1_opt and the response solver dm_fdd1_inv1
// Pending: the DDb1 optimisers and their kernels.
#pragma once

#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
