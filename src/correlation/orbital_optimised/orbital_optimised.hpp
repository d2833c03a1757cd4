// Orbital-optimised correlated methods over full AO-basis arrays: the
// single-process benches the Hartree-Fock driver runs after its SCF for the
// theory words "RN_<method>", with the orbitals as variables of the method.
//
// Built:
//   rn_bench_check, rn_bench_run  the row of "RN_" (bench_rows.hpp)
//   rnCItest, rnCIEnergy, rn_print, rn_bench_word  the restricted bench (restricted_bench.hpp)
//   sn_bench_check, sn_bench_run, un_bench_check, un_bench_run  the rows of "SN_", "UN_"
//   snCItest, snCIEnergy, unCItest, unCIEnergy  the spin-orbital and unrestricted benches (spin_benches.hpp)
//   rnCIInt                       full S, H, (pq|rs) from the driver's records (bench_records.hpp)
//   snCIInt, sn_spin_matrix, sn_spin_integrals, sn_spin_orbitals  the same over 2N spin-orbital functions
//   rnCIDen, PnnnnI               the densities back into "W", "D" and the integral block record
//   rnci_FJ, rnci_FK, rnci_DJ, rnci_DK        Coulomb, exchange, their two-particle terms (ao_kernels.hpp)
//   rnci_Fij, rnci_Dij, rnci_Yij              one-index transformation, adjoint, derivative
//   rnci_Rijkl, rnci_Pijkl, rnci_Yijkl        four-index transformation, adjoint, derivative
//   rn_rotvo                      plane rotations of orbital pairs
//   rn_EHF                        closed-shell Hartree-Fock by rotation, word "HF" (rn_ehf.hpp)
//   on_EHF, on_G_HF, on_GX_HF     open-shell Hartree-Fock by rotation, word "HF" with singly occupied orbitals (on_ehf.hpp)
//   on_EMP2                       open-shell MP2 with singles over semicanonical orbitals, word "MP2" (on_emp2.hpp)
//   on_ECIS                       the Fock operator over the open-shell singles, word "CIS" (on_ecis.hpp)
//   rn_E01CIS                     the determinant to lowest-CIS-state coupling, word "01CIS" (rn_e01cis.hpp)
//   rn_G_CC02, rn_GX_CC02         restricted CC02 energy, gradient, residual and their Jacobian (rn_cc02_terms.hpp)
//   rn_Y_CC02, rn_YX_CC02, rn_D_CC02  its multiplier right-hand side, transposed Jacobian and AO densities
//   rn_ECC02                      orbital-optimised CC02, word "CC02" (rn_ecc02.hpp)
//   rn_G_CC0D, rn_GX_CC0D, rn_YX_CC0D, rn_D_CC0D  the CCD twins of the CC02 terms (rn_cc02_terms.hpp)
//   sn_G_CC02, sn_G_CC02_v        spin-orbital CC02 energy, gradient and residual, AO-Fock and MO-block forms (sn_cc02_terms.hpp)
//   sn_Y_CC02_v, sn_GX_CC02_v, sn_D_CC02_v  its multiplier right-hand side, Jacobian (and transpose) and AO densities
//   sn_ECC02                      spin-orbital orbital-optimised CC02, word "SN_CC02" (sn_ecc02.hpp)
//   sn_G_CC02c, sn_G_CC02c_v      spin-orbital CC02 with a rotated, uncorrelated core: energy, three gradients, residual (sn_cc02c_terms.hpp)
//   sn_Y_CC02c_v, sn_GX_CC02c_v, sn_D_CC02c_v  its right-hand sides, Jacobian (and transpose) and AO densities
//   sn_ECC02c                     spin-orbital orbital-optimised CC02 with core orbitals, word "SN_CC02C" (sn_ecc02c.hpp)
//   un_G_CC02c_v, un_Y_CC02c_v, un_GX_CC02c_v  unrestricted CC02 with a core: energy, gradients, residuals, right-hand sides, Jacobian products (un_cc02c_terms.hpp)
//   un_D_CC02c_v                  its spin-summed AO densities
//   un_ECC02c                     unrestricted orbital-optimised CC02 with core orbitals, every word "UN_" (un_ecc02c.hpp)
//   rn_ECC0D                      orbital-optimised CCD (Brueckner CCD without a core), word "CC0D"
//
// Pending (the words stop as not available before the SCF): the methods of
// the spin-orbital bench (sn_ECCDMP2,
// sn_ECCSDMP2), the analysis options S12, RLOCAL and ATLOC, the
// magnetic and fitted benches.
//
// Uses: scf/ri for the packed four-index array (RnnnnI), integrals/two_electron
// for the layout of the integral block record, amplitude_terms for
// the singles step (rci_T1), cc02 for the spin-orbital CC02 kernels.
#pragma once

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/bench_records.hpp"
#include "correlation/orbital_optimised/bench_rows.hpp"
#include "correlation/orbital_optimised/on_ecis.hpp"
#include "correlation/orbital_optimised/on_ehf.hpp"
#include "correlation/orbital_optimised/on_emp2.hpp"
#include "correlation/orbital_optimised/restricted_bench.hpp"
#include "correlation/orbital_optimised/rn_cc02_terms.hpp"
#include "correlation/orbital_optimised/rn_e01cis.hpp"
#include "correlation/orbital_optimised/rn_ecc02.hpp"
#include "correlation/orbital_optimised/rn_ehf.hpp"
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"
#include "correlation/orbital_optimised/sn_cc02c_terms.hpp"
#include "correlation/orbital_optimised/sn_ecc02.hpp"
#include "correlation/orbital_optimised/sn_ecc02c.hpp"
#include "correlation/orbital_optimised/spin_benches.hpp"
#include "correlation/orbital_optimised/un_cc02c_terms.hpp"
#include "correlation/orbital_optimised/un_ecc02c.hpp"
