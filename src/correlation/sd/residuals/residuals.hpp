// Residuals of the singles-and-doubles equations: H acting on the amplitudes
// (r_HT_*), as fixed lists of contraction kernels.
#pragma once

// r_HT_CID, r_HT_CCD, r_TH_CCD: closed-shell doubles residuals (r_TH: the
// multiplier equations)
#include "correlation/sd/residuals/doubles_residuals.hpp"
// r_HT_CISD, r_HT_CCSD, r_TH_CCSD: closed-shell singles-doubles residuals
#include "correlation/sd/residuals/singles_doubles_residuals.hpp"
// r_HT_CCSDSD, r_TH_CCSDSD: the CCSD Jacobian on an excited-state vector
#include "correlation/sd/residuals/excited_state_residuals.hpp"
// u_HT_cid, u_HT_ccd: unrestricted doubles residuals over the spin blocks
#include "correlation/sd/residuals/unrestricted_residuals.hpp"
// r_HT_CISDI: the Hamiltonian on an ionised-state vector
#include "correlation/sd/residuals/ionised_residuals.hpp"
// r_HT_CC0D: the orbital gradient and doubles residual of the rotated-orbital CCD
#include "correlation/sd/residuals/orbital_rotated_residuals.hpp"
// r_HT_CCD_MP2: CCD in an inner virtual space inside MP2 over all virtuals
#include "correlation/sd/residuals/two_space_residuals.hpp"
