// Drivers of the singles-and-doubles methods.
//
// The folder holds their drivers: the closed-shell driver `rsd_Energy` with its word profile (`rsd_profile`) for
// MP3, MP4D, MP4DQ, MP4SDQ, MP4SDTQ, CID, CCD, CCD4S, CCD4ST, CISD, CCSD, CCSD4T, CCSD4T#1, CCSD4T#2, CIS0, CIS2,
// CIS2X (with the transition-moment table), CC0D, CC02, CC2, CCSDSD and CISDI (each with its state's gradient)
// energies, the closing phase (density back-transformation, orbital response, the AO two-particle density) with
// relaxed densities and gradients for every word it runs (`rsd_word_gradient`); the fitted twin `rsd_ri_Energy`
// (energies of MP3, MP4D, MP4DQ, MP4SDQ, CID, CCD, CISD, CCSD and CCSDSD); the determinant CI of every orbital above
// a frozen core `rCIn_Energy` for the words CI(K) (energies and the state's density, `rCIn_level`; for a closed
// shell the gradient through the same orbital response); the unrestricted driver `usd_Energy` over the caller's
// records (`UsdReference`) with the gradients of MP3, CID, CISD, CCD, CCD4S, CCD4ST, CCSD and the CCSD4T words
// (`usd_word_gradient`) through the same closing phase, the triples words' densities in a group of their own; the
// CCD&MP2 driver over the virtuals split by a second basis (`rsd2p_Energy`, energies and the relaxed density through
// the response of the split, `projC1nv`, sized by the inner count `projCnv` gives), the local-orbital drivers of
// LMP2_N5 and LCCD (`rsdl_Energy`, `rsdl_word_built`) and of LCCD+MP2 (`rsdl2_Energy`, with its densities
// `r_D_LCCD_MP2`), energies, relaxed densities and gradients through the localisation (its dipole-integral weights
// "Wxyz") and the orbital response (`r_D1nn_HF`, `rsd_W1nn`, `rsd_D0nn`), the finite-difference checks of LCCD+MP2
// under the print key LCCD_CHECKS (`rsdl2_test_Y`, `rsdl2_test_Y0`, `rsdl2_test_D`, `rsdl2_test_Wx` over
// `LocalTwoSpaceRecords`); the perturbation-series driver `rpt_Energy` for PT4SDTQ and PT4SDQ (zeroth-order occupied
// orbitals canonical for F plus the exchange-correlation matrix of the functional, energies and densities, the
// gradient (without a parametrised potential, HF, PBE, ...: the series on the HF orbitals; with VGGA, VGGA#1 or VT2
// the occupied rotation's response and the potential's terms `rpt_potential_response`,
// `rpt_potential_energy_weighted`, `rpt_potential_gradient`, added after the AO gradient by `rpt_add_gradient`;
// `rpt_functional_potential`); the print keys PT4DOO and PT4YNO add `test_D_PT4SDTQ` and the coefficient check
// `test_Y_PT4SDTQ`, dE/dC from the densities beside its differences) (pending: the other drivers).
#pragma once

// rsd_Energy, rsd_profile: the closed-shell driver
#include "correlation/sd/drivers/restricted_driver.hpp"
// rsd_ri_Energy, rsd_ri_word_built: the closed-shell driver over fitted integrals
#include "correlation/sd/drivers/fitted_driver.hpp"
// usd_Energy: the unrestricted driver
#include "correlation/sd/drivers/unrestricted_driver.hpp"
// rCIn_Energy, rCIn_level: the determinant CI over a frozen core (the words "CI(K)")
#include "correlation/sd/drivers/determinant_ci_driver.hpp"
// rsd2p_Energy: CCD in the virtuals of a second basis with MP2 over the rest
#include "correlation/sd/drivers/two_space_driver.hpp"
// rsdl_Energy: the local-orbital driver (LMP2_N5, LCCD)
#include "correlation/sd/drivers/local_driver.hpp"
// rsdl2_Energy: LCCD+MP2, CCD over a ranked inner space of localised orbitals
#include "correlation/sd/drivers/local_two_space_driver.hpp"
