// Rotations of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/rotations/block_localisation.hpp"  // loc4, loc41, loc4n: fourth-power localisation sweeps
#include "models/qm/rotations/givens_angles.hpp"  // rot2Ca, rot2Cax, rot2Cag, rot2Cagx, rot2aC ...: Givens-angle matrices
