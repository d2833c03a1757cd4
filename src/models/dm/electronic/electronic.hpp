// Electronic terms of the DM model, and what every DM kernel shares below
// them: the parameter block and the sizes of the model's vectors.
//
//   dm_data.hpp   the parameter block "dmdata": layout, dm_pset, dm_pmem, dm_iq, dm_iqs, dm_rba
//   dm_num.hpp    atom numbering and vector sizes: dm_num, dm_Lo, dm_L, dm_Ls, dm_n1, dm_nt, dm_nm
// Pending: the electronic energy terms.
#pragma once

#include "models/dm/electronic/dm_data.hpp"
#include "models/dm/electronic/dm_num.hpp"
