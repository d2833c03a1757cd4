// Residuals of the singles-and-doubles equations: H acting on the amplitudes
// (r_HT_*), as fixed lists of contraction kernels.
//
// The folder holds their residuals: closed-shell CID, CCD, CISD and CCSD (`r_HT_CID`, `r_HT_CCD`, `r_HT_CISD`,
// `r_HT_CCSD`), the CCD and CCSD multiplier residuals (`r_TH_CCD`, `r_TH_CCSD`); unrestricted CID, CCD, CISD and
// CCSD (`u_HT_cid`, `u_HT_ccd`, `u_HT_cisd`, `u_HT_ccsd`) and the CCD multipliers (`u_TH_ccd`); the orbital
// gradients and residuals of the rotated-orbital doubles (`r_HT_CC0D`, `r_HT_CC02`); the CCSD Jacobian on an excited
// state from the right and the left and its singles-to-doubles start (`r_HT_CCSDSD`, `r_TH_CCSDSD`, `r_HT_CI21`),
// the Hamiltonian on an ionised-state vector (`r_HT_CISDI`) and the CCSD-transformed one in spin orbitals
// (`r_HT_CCSDI`), CCD in an inner virtual space inside MP2 (`r_HT_CCD_MP2`) and in an inner space of localised
// orbitals (`r_HT_LCCD_MP2`, `r_TH_LCCD_MP2`), the CCSD term groups these and the densities share
// (`sd::cc_quadratic_terms`, `sd::cc_left_singles_terms`, ..., the unrestricted ring intermediates
// `sd::u_ring_intermediates`) (pending: the other residuals).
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
