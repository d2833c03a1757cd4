// Densities of the singles-and-doubles methods.
//
// The folder holds their densities: the Hartree-Fock orbital response of the closed-shell and unrestricted
// correlated densities with the relaxed and energy-weighted AO densities (`r_D_HF`; `u_D_HF` over the names of
// `UsdResponse`, both spins as one conjugate-gradient vector), the AO form of a vo transition density without
// response (`r_D0_HF`), the densities of CID, CISD, CCD and CCSD and of the fourth-order singles (`r_D_CID`,
// `r_D_CISD`, `r_D_CCD`, `r_D_CCSD`, `r_D_4S`), the completion of a block given by its diagonal (`rsd_Doo`), the CIS
// and CIS(2) state and transition densities (`r_D_CIS`, `r_D_CIS2`, `r_D2_CIS2`, `r_D1_CIS2`), the CCSD excited
// state's density and the source of its multipliers (`r_D_CCSDSD`, `r_Y_CCSDSD`), the CISD ionised state's density
// (`r_D_CISDI`), a determinant-CI state's densities in the reference's partition (`r_D_CIn`), the unrestricted CID,
// CISD, CCD, CCSD and fourth-order singles densities (`u_D_cid`, `u_D_cisd`, `u_D_CCD`, `u_D_CCSD`, `u_D_4S`).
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
