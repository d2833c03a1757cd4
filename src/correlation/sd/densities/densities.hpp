// Densities of the singles-and-doubles methods.
#pragma once

// r_D_HF, u_D_HF, rsd_Doo: the orbital response of a closed-shell or
// unrestricted correlated density, the relaxed AO density and
// energy-weighted density; a block completed from its diagonal
#include "correlation/sd/densities/orbital_response.hpp"
// r_D_CID, r_D_CISD: the densities of closed-shell CID and CISD
#include "correlation/sd/densities/ci_densities.hpp"
// r_D_CCD, r_D_CCSD, r_D_4S: the densities of closed-shell CCD and CCSD, the
// fourth-order singles of CCD
#include "correlation/sd/densities/cc_densities.hpp"
// r_D_CIS: the density blocks of a closed-shell CIS state or transition
#include "correlation/sd/densities/cis_density.hpp"
// r_D_CIS2, r_D2_CIS2, r_D1_CIS2: the density blocks of CIS(2) states and transitions
#include "correlation/sd/densities/cis2_density.hpp"
// r_D_CCSDSD, r_Y_CCSDSD: the CCSD excited state's density and the source
// of its multipliers
#include "correlation/sd/densities/ccsd_excited_density.hpp"
// r_D_CIn: a determinant-CI state's densities in the reference's partition
#include "correlation/sd/densities/determinant_ci_density.hpp"
// r_D_CISDI: the density blocks of a closed-shell CISD ionised state
#include "correlation/sd/densities/ionised_density.hpp"
// u_D_cid, u_D_cisd: the densities of unrestricted CID and CISD
#include "correlation/sd/densities/unrestricted_densities.hpp"
