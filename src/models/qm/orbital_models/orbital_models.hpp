// Orbital models of the QM model: the bench dispatcher `qm_n3_test` and the
// tests it reaches (the bond-orbital test pending: it stops with one line naming it).
#pragma once

#include "models/qm/orbital_models/atom_block_rotations.hpp"  // qm_t_Haa, qm_t_c0Haa, qm_t_c1Haa, qm_t_fHaa, qm_t_fHaa_opt2, qm_t_E2vo: atom-block rotations
#include "models/qm/orbital_models/bench_dispatcher.hpp"    // qm_n3_test: the door into the test bench
#include "models/qm/orbital_models/block_density_functional.hpp"  // qm_t_Do_test, qm_t_EDo, qm_t_ExDo, qm_t_EDo_opt2, qm_t_EDo_test: the Do test
#include "models/qm/orbital_models/bond_coefficients.hpp"  // qm_t_EC0b, qm_t_EC1b, qm_t_ECb and their optimisers and checks: bond-orbital coefficients
#include "models/qm/orbital_models/bond_orbital_utilities.hpp"  // qm_t_F_ord, qm_t_ECb_print, qm_t_iF, qm_t_sF, qm_t_sC: orbital sets
#include "models/qm/orbital_models/centre_functional.hpp"  // qm_t_fCn, qm_t_fxCn, qm_t_oCn, qm_t_fCn_print: the orbital-centre functional
#include "models/qm/orbital_models/c1_checks.hpp"  // qm_t_fC_diag, qm_t_fC_test: checks of the C1 functionals
#include "models/qm/orbital_models/c1_test.hpp"  // qm_t_fHSC_opt, qm_t_C1test, qm_t_C2test: the C1 and C2 tests
#include "models/qm/orbital_models/c_test.hpp"  // qm_t_Ctest: the orbital-centre test driver
#include "models/qm/orbital_models/centre_optimisers.hpp"  // qm_t_fCn_opt1, qm_t_fCn_opt2, qm_t_fCn_test1..3: its optimisers and checks
#include "models/qm/orbital_models/cm_test.hpp"  // qm_t_Cm_test: rotation sequences, membership blocks, block analysis
#include "models/qm/orbital_models/coupling_groups.hpp"  // qm_t_ijF, qm_t_nijF, qm_t_eij, qm_t_BCij: strong-coupling groups
#include "models/qm/orbital_models/cz_test.hpp"  // qm_t_Cz_test: the Cz test driver
#include "models/qm/orbital_models/f_test.hpp"  // qm_t_Ftest: the F test driver
#include "models/qm/orbital_models/far_pair_density.hpp"  // qm_t_D0Ctest, qm_t_EwC, qm_t_E0C and their optimisers: far-pair densities
#include "models/qm/orbital_models/fock_powers.hpp"         // qm_t_Dn_test, qm_t_Dn_test0: masked Fock powers
#include "models/qm/orbital_models/fragment_energy.hpp"     // qm_t_Emm: fragment orbitals, E0 and E2
#include "models/qm/orbital_models/lagrangian_density.hpp"  // qm_t_testEDCBU, qm_t_testYDCBU, qm_t_testDCBU: D = P^2 by an augmented Lagrangian
#include "models/qm/orbital_models/hsc_functional.hpp"  // qm_t_fHSC, qm_t_fxHSC, qm_t_fc4, qm_t_fxc4: the HSC functional
#include "models/qm/orbital_models/local_domains.hpp"
#include "models/qm/orbital_models/locality_penalty.hpp"  // qm_fCb, qm_fCbn, qm_fC0bn, qm_fxCbn, qm_fxC0bn: the per-atom locality penalty
#include "models/qm/orbital_models/orbital_blocks.hpp"  // qm_t_Ck_m, qm_t_Ck_o, qm_t_Ck_e, qm_t_Ck_oe, qm_t_Ck_mix, qm_t_Ck_ov: membership blocks
#include "models/qm/orbital_models/orbital_centres.hpp"  // qm_oij, qm_ro0n, qm_zron, qm_z1ron, qm_ron: orbital centres and window weights
#include "models/qm/orbital_models/pair_localisation.hpp"  // qm_t_fCCz, qm_t_fxCCz, qm_t_fCCz_opt2, qm_t_fCCz_test: the Cz functional       // qm_t_testDCoK, qm_t_testCiCj, qm_t_testDnnij: domain natural orbitals and overlaps
#include "models/qm/orbital_models/pair_class_diagonaliser.hpp"  // qm_t_i_diag and its parts: orbitals diagonalised within pair classes
#include "models/qm/orbital_models/purification_test.hpp"   // qm_t_Dtest, qm_t_D0test, qm_t_testDD, qm_t_testDo, qm_t_Dtest0ii: the D test
#include "models/qm/orbital_models/bond_rotations.hpp"  // qm_t_fCboo, qm_t_fxCboo, its optimisers and check: the bond-orbital rotation functional
#include "models/qm/orbital_models/secant_search.hpp"  // secant_next_trial: the bond optimisers' line search
#include "models/qm/orbital_models/rotation_scan.hpp"  // qm_t_mrot and its parts: the two-orbital rotation scan
#include "models/qm/orbital_models/rotation_sequences.hpp"  // qm_t_Etij, qm_t_Etij_opt1, qm_t_Eijt, qm_t_Ctij: pair-rotation orbitals
#include "models/qm/orbital_models/sparse_orbital_kernels.hpp"  // qm_t_rotFvo .. qm_t_orthSovNN: sparse-orbital rotations and orthogonalisation
#include "models/qm/orbital_models/sparse_orbitals.hpp"     // qm_t_testDC, qm_t_testDHC: density zero beyond the cutoff
#include "models/qm/orbital_models/window_functional.hpp"  // qm_cron, qm_t_fC0o, qm_t_f1C0o, qm_t_C0test: the C0 window model
#include "models/qm/orbital_models/window_mixing.hpp"  // qm_t_xC0, qm_t_fC0X, qm_t_fC0oX, qm_t_fC0hX and the C0 checks
