// Configuration-list configuration interaction: CI over explicit lists of
// determinants, an f-space full CI with up to two holes in o and two
// particles in v. Uses correlation/determinant_ci for ncomb.
//
// Built: the lists and their comparison, the Slater-Condon elements, the
// Hamiltonian diagonals, the dense matrices and the element list of the whole
// space, the integral-driven class products with their routines and term
// kernels, the in-core, record-store and contracted solvers, the contracted
// fit of spin-orbital roots, the tables of the dominant configurations and
// the drivers EGCI and EGSCI. Uses correlation/sd/transform and
// correlation/conventional for the integral transformation of the drivers.
#pragma once

#include "correlation/configuration_ci/ci_print.hpp"  // gci_str, gsci_str, gci_print, gci2_print, gsci2_print: root tables
#include "correlation/configuration_ci/class_kernels.hpp"  // gci2_H0000E .. gci2_H1111RN: term kernels over external blocks
#include "correlation/configuration_ci/class_products.hpp"
#include "correlation/configuration_ci/class_routines.hpp"  // gci2_H0000 .. gci2_H0211, gsci2_H0000 .. gsci2_H2020: class couplings
#include "correlation/configuration_ci/configuration_lists.hpp"  // ExcitationClass, gci_conf, gsci_conf, gci_list, gsci_list, cicmp, cicmpn, cicmp2
#include "correlation/configuration_ci/contracted_ci.hpp"  // gci2_CX, gci2_ECCI: internally contracted CI  // gci2_HTn, gsci2_HTn: H times a vector by class pairs
#include "correlation/configuration_ci/disk_solver.hpp"  // DiskCI, gciHnnI, gciEnI, gciHTnI: roots from the stored matrix
#include "correlation/configuration_ci/explicit_matrices.hpp"
#include "correlation/configuration_ci/gci_driver.hpp"  // EGCI, EGSCI, gsci_Hs, gci_space_check: the drivers  // gci_Hnn, gsci_Hnn, gci_iv1, gci2_HI: explicit matrices
#include "correlation/configuration_ci/hamiltonian_diagonals.hpp"
#include "correlation/configuration_ci/integral_blocks.hpp"  // gci2_Rnnnn, gci2_RJK, gci2_blocks: dense integral blocks  // gci2_Hn, gsci2_Hn: diagonals over the whole space
#include "correlation/configuration_ci/method_rows.hpp"    // register_configuration_ci_rows: the theory words
#include "correlation/configuration_ci/slater_condon.hpp"  // gci_H, gci_Ha, gci_Haa, gci_Hab, gci_F: elements
#include "correlation/configuration_ci/spin_fit.hpp"       // gsci2_CX, gsci2_XT: contracted fit of spin-orbital roots
#include "correlation/configuration_ci/subspace_solver.hpp"  // gci_add, gci_dot, gci_div, gci2_En, gsci2_En: in-core roots
#include "correlation/configuration_ci/virtual_strings.hpp"  // gci_kind, gci_strings, gci_each_string
