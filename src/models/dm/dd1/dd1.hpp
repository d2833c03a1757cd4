// DD1 terms of the DM model: the entry points of the folder.
//
//   dm_dd1_vectors.hpp  layouts of the dd1 state vectors and their lengths (dm_dd1_sizes)
// Pending: the dd1 map and its stages.
#pragma once

#include "models/dm/dd1/dm_dd1_vectors.hpp"
