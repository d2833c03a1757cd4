// Residuals of the singles-and-doubles equations: H acting on the amplitudes
// (r_HT_*), as fixed lists of contraction kernels.
#pragma once

// r_HT_CID, r_HT_CCD: closed-shell doubles residuals
#include "correlation/sd/residuals/doubles_residuals.hpp"
// r_HT_CISD, r_HT_CCSD: closed-shell singles-doubles residuals
#include "correlation/sd/residuals/singles_doubles_residuals.hpp"
