// The singles-and-doubles methods: the amplitude iterations of each theory
// word over the transformed integral records.
//
// The folder holds the singles-and-doubles methods: the DIIS-accelerated amplitude iteration they share
// (`sd_iterate`), closed-shell MP3 and MP4 (`r_E_MP3`, `r_E_MP4D`, `r_E_MP4DQ`, `r_E_MP4SDQ`, `r_E_MP4SDTQ`), CCD,
// CID (`r_E_CCD`, `r_E_CID`, `r_E_CID_v3`), CISD and CCSD (`r_E_CISD`, `r_E_CCSD`), CC2 (`r_E_CC2` with its residual
// `r_HT_CC2` and its dressed integrals, `r_HK_CC2`), the CCD and CCSD multipliers (`r_E1_CCD`, `r_E1_CCSD`), the
// fourth-order singles of CCD (`r_E_4S`),
// the CIS and CIS(2) states (`r_E_CIS`, `r_E_CIS2`, `r_HT_CIS2`), CCD and first-order doubles in Brueckner orbitals
// (`r_E_CC0D`, `r_E_CC02`), the CCSD excited state (`r_E_CCSDSD`), the CISD ionised states (`r_E_CISDI`), the CCSD
// ionised state (`r_E_CCSDI`), CCD in the virtuals of a second basis coupled with MP2 over all virtuals
// (`r_E_CCD_MP2`), local MP2 inside pair domains (`r_E_LMP2`) and over the whole doubles space (`r_E_LMP2_n5`), CCD in localised orbitals with its multipliers
// (`r_E_LCCD`) and in an inner space of them inside MP2 (`r_E_LCCD_MP2`), the DIIS ring step of the doubles loops
// outside the shared iteration (`sd_ring_step`), the fourth-order series on non-canonical zeroth-order orbitals
// (`r_E_PT4SDTQ`, `r_E_PT4SDQ` without the triples: the energy, its Fock-block and two-particle densities and
// orbital-energy diagonals; the Fock-block difference check `test_D_PT4SDTQ`), the quadruples terms of the
// third-order doubles both fourth-order gradients take (`sd_quadruples_doubles`) (pending: the other words).
#pragma once

// sd_iterate: the DIIS-accelerated Jacobi iteration they share
#include "correlation/sd/methods/amplitude_iteration.hpp"
// r_E_CCD, r_E_CID, r_E_CID_v3, r_E_4S: closed-shell doubles, the fourth-order
// singles of CCD
#include "correlation/sd/methods/doubles_methods.hpp"
// r_E_CISD, r_E_CCSD: closed-shell singles and doubles
#include "correlation/sd/methods/singles_doubles_methods.hpp"
// r_E_CCSDSD: the closed-shell CCSD excited state (right and, for a density, left vectors)
#include "correlation/sd/methods/ccsd_excited_state.hpp"
// r_E_MP3: closed-shell third-order perturbation energy
#include "correlation/sd/methods/perturbation_methods.hpp"
// r_E1_CCD, r_E1_CCSD: the closed-shell CCD and CCSD multipliers
#include "correlation/sd/methods/multipliers.hpp"
// u_E_MP3, u_E_cid, u_E_CCD, u_E_cisd, u_E_CCSD, usd_records: the
// unrestricted methods
#include "correlation/sd/methods/unrestricted_methods.hpp"
// r_E_CIS: closed-shell CIS singlet states
#include "correlation/sd/methods/cis_states.hpp"
// r_E_CISDI: ionised states by block subspace iteration
#include "correlation/sd/methods/ionised_states.hpp"
// r_E_CIS2, r_HT_CIS2: closed-shell CIS(2) states and their dressed product
#include "correlation/sd/methods/cis2_states.hpp"
// r_E_CC0D: CCD in Brueckner orbitals
#include "correlation/sd/methods/rotated_doubles.hpp"
// r_E_CCD_MP2: CCD in an inner virtual space coupled with MP2 over all virtuals
#include "correlation/sd/methods/two_space_ccd.hpp"
// r_E_LMP2, r_E_LMP2_n5: local MP2 in localised orbitals inside pair domains or the whole space
#include "correlation/sd/methods/local_mp2.hpp"
// r_E_LCCD: CCD in localised orbitals and its multipliers
#include "correlation/sd/methods/local_ccd.hpp"
