// In-core correlated drivers over the MO-basis bench's "ci_" records, in
// three spin cases (s_ spin orbitals, u_ unrestricted, r_ restricted closed
// shell): each reads its Fock and integral records whole into one arena
// block, iterates with the kernels of correlation/amplitude_terms, prints its
// lines, returns the correlation or excitation energy (hartree) through a
// pointer and writes its amplitude and density records.
//   s_ECIS, u_ECIS, u_ECISM, r_ECIS     CIS                  cis_drivers.hpp
//   s_ECIS2, u_ECIS2                    CIS2 effective Hamiltonian of the CIS space   cis2_drivers.hpp
//   s_ECIS2I                            CIS2(I) effective Hamiltonian of the holes   cis2i_drivers.hpp
//   s_ECIS3, r_ECIS3, r_ECIS3_n8, r_ECIS2   CIS3; the closed-shell CIS2 with densities   cis3_drivers.hpp
//   s_ECIS2DT, u_ECIS2DT, r_ECIS2DT     CIS(DT) corrections of CIS states   cis2dt_drivers.hpp
//   s_ECISD, s_ECISD1, r_ECISD1         CISD states, the CISD ground state with densities   cisd_drivers.hpp
//   u_ECISD                             unrestricted CISD states, densities of one   cisd_drivers.hpp
//   s_ECISDI, u_ECISDI, r_ECISDI        ionised CISD(I) states, the closed shell's densities   cisdi_drivers.hpp
//   s_ECISDTI, s_ECISDTQI               ionised CISDT(I) and CISDTQ(I) states   cisdi_drivers.hpp
//   s_ECISDT1, s_ECISDT, r_ECISDT, u_ECISDT   the CISDT ground state, CISDT states   cisdt_drivers.hpp
//   s_ECCSDSD, s_ECCSDSD_n8, u_ECCSDSD, r_ECCSDSD   CCSD excited states (r_: one, with densities)   ccsdsd_drivers.hpp
//   s_ECISDTQ, s_ECI12345               CISDTQ states (and in the quintuples vector)   cisdtq_drivers.hpp
//   s_ECCSDSDI, s_ECCSDSDI_n7, u_ECCSDSDI, r_ECCSDSDI   ionised states on CCSD amplitudes   ccsdsdi_drivers.hpp
//   s_ECCSDT, s_ECCSDT_n9               CCSDT, factorised and explicit   ccsdt_drivers.hpp
//   s_ECISS                             CIS states relaxed by singles-product doubles   ciss_drivers.hpp
//   s_ECIDS                             the CIS space times the CID factor   cids_drivers.hpp
//   s_ECISSD, s_ECISSD_n8, s_ECISSD1    CIS+SD states over the reference functions   cissd_drivers.hpp
//   s_ECISDSD, s_ECISDSD_n10, s_ECISDSD_p   CISDSD states on the CISD ground state   cisdsd_drivers.hpp
//   ic_canonical_eigen                  H c = E S c by canonical orthogonalisation   canonical_eigen.hpp
//   s_ECID, r_ECID, u_ECID, u_ECIDab    CID                  cid_drivers.hpp
//   s_ECIDD, s_ECIDD_n10                CIDD                 cidd_drivers.hpp
//   r_ECCD, r_ESCCD                     closed-shell CCD, the symmetric functional   ccd_drivers.hpp
//   r_ECCD1, r_ECCD4S                   linear CCD, CCD with fourth-order singles   ccd_drivers.hpp
//   s_ECCD, s_ECCD_n8, u_ECCD, u_ECCDab, u_ECCDaa   spin-orbital and unrestricted CCD   ccd_drivers.hpp
//   r_ECCSD, r_ECCSD_1, r_E1CCSD, r_E1CCSD_1   closed-shell CCSD and its densities   ccsd_drivers.hpp
//   r_ECC2, r_EQCISD, r_E1QCISD, r_EVQCISD     closed-shell CC2 and QCISD          ccsd_drivers.hpp
//   r_EVCCSD, r_ESCCSD                  the stationary CCSD functionals            ccsd_drivers.hpp
//   s_ECCSD, s_E1CCSD, s_ECCSD_2, s_E1CCSD_2, s_ECCSD_n8, sci_G_CCSD_0, sci_GX_CCSD_0, sci_G_CCSD
//                                       spin-orbital CCSD in two forms, the explicit-products check   spin_ccsd.hpp
//   u_ECCSD                             unrestricted CCSD in coefficient form      unrestricted_ccsd.hpp
//   s_ECC2, s_EXCC2, sci_HT_CC2, sci_HX_CC2_n8   spin-orbital CC2 and its excitation energy   spin_cc2.hpp
//   state_iteration, sci_state_guess, rci_state_guess, uci_state_guess
//                                       the several-state subspace iteration      state_iteration.hpp
//   state_diis                          one state by DIIS, the CCSDSD, CCSDSD(I) and CC2 states   state_diis.hpp
//   doubles_pass                        CID and CCD doubles in the eigenvalue form, each spin case   doubles_pass.hpp
//   amplitude_jacobi, coefficient_ccsd  the CCSD family's Jacobi passes and coefficient form, each spin case
//                                       amplitude_jacobi.hpp, coefficient_ccsd.hpp
//   DoublesDiis, SinglesDoublesDiis     DIIS over restricted doubles, singles-doubles   doubles_diis.hpp
//   StepDiis                            DIIS over the Jacobi steps of one state   step_diis.hpp
//   ic_not_converged, ic_finite         the drivers' refusals after the work began   driver_checks.hpp
#pragma once

#include "correlation/in_core/canonical_eigen.hpp"
#include "correlation/in_core/ccd_drivers.hpp"
#include "correlation/in_core/ccsdsd_drivers.hpp"
#include "correlation/in_core/ccsdsdi_drivers.hpp"
#include "correlation/in_core/ccsdt_drivers.hpp"
#include "correlation/in_core/ccsd_drivers.hpp"
#include "correlation/in_core/cid_drivers.hpp"
#include "correlation/in_core/cidd_drivers.hpp"
#include "correlation/in_core/cids_drivers.hpp"
#include "correlation/in_core/cis2_drivers.hpp"
#include "correlation/in_core/cis2i_drivers.hpp"
#include "correlation/in_core/cis2dt_drivers.hpp"
#include "correlation/in_core/cis3_drivers.hpp"
#include "correlation/in_core/cis_drivers.hpp"
#include "correlation/in_core/cisd_drivers.hpp"
#include "correlation/in_core/cisdi_drivers.hpp"
#include "correlation/in_core/cisdsd_drivers.hpp"
#include "correlation/in_core/cisdt_drivers.hpp"
#include "correlation/in_core/cisdtq_drivers.hpp"
#include "correlation/in_core/cissd_drivers.hpp"
#include "correlation/in_core/ciss_drivers.hpp"
#include "correlation/in_core/doubles_diis.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/spin_cc2.hpp"
#include "correlation/in_core/spin_ccsd.hpp"
#include "correlation/in_core/state_iteration.hpp"
#include "correlation/in_core/step_diis.hpp"
#include "correlation/in_core/unrestricted_ccsd.hpp"
