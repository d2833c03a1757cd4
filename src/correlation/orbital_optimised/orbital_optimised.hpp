// Orbital-optimised correlated methods over full AO-basis arrays: the
// single-process benches the Hartree-Fock driver runs after its SCF for the
// theory words "RN_<method>", "SN_<method>", "UN_<method>" and
// "RM_<method>", with the orbitals as variables of the method.
//
// Built:
//   rn_bench_check, rn_bench_run  the row of "RN_" (bench_rows.hpp)
//   rnCItest, rnCIEnergy, rn_print, rn_bench_word  the restricted bench (restricted_bench.hpp)
//   sn_bench_check, sn_bench_run, un_bench_check, un_bench_run  the rows of "SN_", "UN_"
//   rm_bench_check, rm_bench_run  the row of "RM_"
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
//   on_DHF                        the densities of Hartree-Fock, closed and open shell, for the gradient
//   on_G_HF_test                  the open-shell orbital Hessian listed with its antisymmetric part (a diagnostic)
//   on_EMP2                       open-shell MP2 with singles over semicanonical orbitals, word "MP2" (on_emp2.hpp)
//   on_ECIS                       the Fock operator over the open-shell singles, word "CIS" (on_ecis.hpp)
//   rn_E01CIS                     the determinant to lowest-CIS-state coupling, word "01CIS" (rn_e01cis.hpp)
//   rn_G_CC02, rn_GX_CC02         restricted CC02 energy, gradient, residual and their Jacobian (rn_cc02_terms.hpp)
//   rn_Y_CC02, rn_YX_CC02, rn_D_CC02  its multiplier right-hand side, transposed Jacobian and AO densities
//   rn_ECC02                      orbital-optimised CC02, word "CC02" (rn_ecc02.hpp)
//   rn_G_CC0D, rn_GX_CC0D, rn_Y_CC0D, rn_YX_CC0D, rn_D_CC0D  the CCD twins of the CC02 terms (rn_cc02_terms.hpp)
//   rn_G_CC02_v, rn_Y_CC02_v, rn_GX_CC02_v, rn_D_CC02_v  the restricted CC02 terms through MO blocks (rn_cc02_v.hpp)
//   sn_G_CC02, sn_G_CC02_v        spin-orbital CC02 energy, gradient and residual, AO-Fock and MO-block forms (sn_cc02_terms.hpp)
//   sn_Y_CC02_v, sn_GX_CC02_v, sn_D_CC02_v  its multiplier right-hand side, Jacobian (and transpose) and AO densities
//   sn_ECC02                      spin-orbital orbital-optimised CC02, word "SN_CC02" (sn_ecc02.hpp)
//   sn_ECC02_test, sn_ECC02c_test  fixed counts of plain diagonal steps, without and with a core (no caller)
//   sn_G_CC02c, sn_G_CC02c_v      spin-orbital CC02 with a rotated, uncorrelated core: energy, three gradients, residual (sn_cc02c_terms.hpp)
//   sn_Y_CC02c_v, sn_GX_CC02c_v, sn_D_CC02c_v  its right-hand sides, Jacobian (and transpose) and AO densities
//   sn_ECC02c                     spin-orbital orbital-optimised CC02 with core orbitals, word "SN_CC02C" (sn_ecc02c.hpp)
//   un_G_CC02c_v, un_Y_CC02c_v, un_GX_CC02c_v  unrestricted CC02 with a core: energy, gradients, residuals, right-hand sides, Jacobian products (un_cc02c_terms.hpp)
//   un_D_CC02c_v                  its spin-summed AO densities
//   un_ECC02c                     unrestricted orbital-optimised CC02 with core orbitals, every word "UN_" (un_ecc02c.hpp)
//   rn_ECC0D                      orbital-optimised CCD (Brueckner CCD without a core), word "CC0D"
//   sn_Cnv                        the virtuals ordered by their weight in a second basis (sn_eccdmp2.hpp)
//   sn_ECCDMP2, sn_ECCSDMP2       CCD, CCSD in the second basis's virtuals with MP2 over all, words "SN_CCD&MP2", "SN_CCSD&MP2"
//
//   rn_rlocal                     localised orthonormal AO functions, option "RLOCAL" (rn_rlocal.hpp)
//   rn_S12                        SCF energies under integral approximations in the orthogonalised basis, option "S12" (rn_s12.hpp)
//   s12_approx, s12_approx2c, s12_approx_v, clear_v_rr, clear_v_rrrr, print_vmax_rrrr  its approximate integral sets
//   rn_atloc, rn_ELMP2            atom-projected local orbitals and local MP2 over them, option "ATLOC" (rn_atloc.hpp)
//   rci_SF2T2, rci_SF2T2_n8, rci_T2_r  the MP2 operator in non-orthogonal orbitals, its pair-domain preconditioner
//   rir_bench_word, rir_bench_check, rir_bench_run  the fitted driver's row of "RI_R_" (fitted_bench.hpp)
//   rirCItest, rirCIInt, riVmnn1, rirCIEn  the density-fitted bench and its records
//   rin_FJnnoo, rin_FKnnoo        fitted Coulomb and exchange of an orbital density (ri_r_ehf.hpp)
//   rin_H1T1, rin_H1T1_n10        the fitted singlet singles product, factorised and by direct sums
//   rin_Fnn                       the fitted Fock matrix of an orbital density
//   ri_r_EHF, ri_r_ECIS           the fitted Fock matrix and singles matrix, words "RI_R_HF", "RI_R_CIS"
//   rin_H1X2T1, rin_H1T12         the couplings through first-order doubles of the fitted singles (ri_r_ecis2.hpp)
//   ri_r_ECIS2                    fitted CIS with second-order corrections, word "RI_R_CIS2"
//   ri_test2c, ri_Cnnm, ri_Vijkl_4c  the fitting accuracy tests, word "RI_R_TEST" (ri_test2c.hpp)
//   decomp_Vijk, localmnn         rank-one decomposition of the three-index integrals, word "RI_R_DECOMP" (decomp_vijk.hpp)
//   RnnnnhI, mRnnnn2              the field-derivative integrals as dense pair arrays (field_derivative_integrals.hpp)
//   rmci_ann, rmci_bnn, rmci_annnn, rmci_bnnnn  complex field-dependent arrays from packed ones (magnetic_bench.hpp)
//   rm_FJ, rm_FK, rm_EHF, rmCIEnergy  complex closed-shell Hartree-Fock with DIIS
//   rmCIInt, rmCItest             the magnetic bench: field-by-moment second derivatives by finite differences
//
// Uses: scf/ri for the packed four-index array (RnnnnI), integrals/two_electron
// for the layout of the integral block record, amplitude_terms for
// the singles step (rci_T1) and the coupled-cluster terms of CCD&MP2 and
// CCSD&MP2, cc02 for the spin-orbital CC02 kernels, in_memory for the SCF of
// the fitting tests and of the option S12.
#pragma once

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/bench_records.hpp"
#include "correlation/orbital_optimised/bench_rows.hpp"
#include "correlation/orbital_optimised/decomp_vijk.hpp"
#include "correlation/orbital_optimised/field_derivative_integrals.hpp"
#include "correlation/orbital_optimised/fitted_bench.hpp"
#include "correlation/orbital_optimised/magnetic_bench.hpp"
#include "correlation/orbital_optimised/on_ecis.hpp"
#include "correlation/orbital_optimised/on_ehf.hpp"
#include "correlation/orbital_optimised/on_emp2.hpp"
#include "correlation/orbital_optimised/restricted_bench.hpp"
#include "correlation/orbital_optimised/ri_r_ecis2.hpp"
#include "correlation/orbital_optimised/ri_r_ehf.hpp"
#include "correlation/orbital_optimised/ri_test2c.hpp"
#include "correlation/orbital_optimised/rn_atloc.hpp"
#include "correlation/orbital_optimised/rn_cc02_terms.hpp"
#include "correlation/orbital_optimised/rn_cc02_v.hpp"
#include "correlation/orbital_optimised/rn_e01cis.hpp"
#include "correlation/orbital_optimised/rn_ecc02.hpp"
#include "correlation/orbital_optimised/rn_ehf.hpp"
#include "correlation/orbital_optimised/rn_rlocal.hpp"
#include "correlation/orbital_optimised/rn_s12.hpp"
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"
#include "correlation/orbital_optimised/sn_cc02c_terms.hpp"
#include "correlation/orbital_optimised/sn_ecc02.hpp"
#include "correlation/orbital_optimised/sn_ecc02c.hpp"
#include "correlation/orbital_optimised/sn_eccdmp2.hpp"
#include "correlation/orbital_optimised/spin_benches.hpp"
#include "correlation/orbital_optimised/un_cc02c_terms.hpp"
#include "correlation/orbital_optimised/un_ecc02c.hpp"
