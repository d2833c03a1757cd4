// Two-electron integrals: the entry points of the folder. Count arrays are
// int64 with Nproc + 1 entries (entry p process p, the last the total).
// Bohr, hartree.
//
// The folder holds shell-pair estimates and the work plan, the integral block record, stored four-index integrals,
// the direct quartet walk and Coulomb builds, gradients from two-particle records, the fit metric, three-index and
// pair-atomic fit integrals, half transforms, magnetic derivative integrals, the scalar four-component stored
// integrals and their gradient (`V4ffffI`, `V4ffffI_L1`, `V4ffffxDI`, `V4ffffxDI_L1`), the three-index records,
// orbital forms and gradients with four = 1 (`add_V4fff`, `add_V4fffxD`) and the pair fit's values with four = 1
// (modes 0, 1, 4), fit vectors and fitted Coulomb matrices with their derivatives (`V4abbNN`, `V4bbaNN`,
// `V4abbxDDNN`, `V4abbxDNN`, `V4abbxyDDNN`, `V4bbaxNN`; the spinor `V44abbNN`, `V44abbxDDNN`, `V44bbaNN`), the
// spin-dependent gradient check (`test_V44bba`, task TEST_V44BBA) the two-spinor three-index records (`V44fffI`),
// the two-spinor four-index record and its gradient (`V44ffffI`, `V44ffffxDI`).
#pragma once
#include <cstdint>

#include "integrals/two_electron/class_gradient.hpp"         // VffffxDI, VffffxDI_L1: gradient from two-particle records by classes
#include "integrals/two_electron/class_integrals.hpp"        // VffffI, VffffI_L1, V4ffffI, V4ffffI_L1, VffffhI: stored integrals (and field derivatives) by shell-group classes
#include "integrals/two_electron/direct_coulomb.hpp"        // FJbbNN, JbbNN, JbbsNN, JbbxDNN, JbbxNN, JbbxyDNN, addHii, addHij, addHquartet: direct Coulomb and its derivatives
#include "integrals/two_electron/direct_quartets.hpp"        // FJKbb and the direct quartet walk (direct::walk, by classes direct::class_picks) for Fock and gradient twins
#include "integrals/two_electron/four_component_checks.hpp"  // test_V44bba: the spin-dependent gradient check (task TEST_V44BBA)
#include "integrals/two_electron/fit_coulomb_matrices.hpp"   // VbbaNN, V4bbaNN, V44bbaNN, VbbahNN, VbbaxNN: Coulomb matrices from fit coefficients
#include "integrals/two_electron/fit_integral_records.hpp"   // fit_records: positions of the three-index index and value records
#include "integrals/two_electron/fit_exponent_gradient.hpp"  // Vbb1DNN, Va1bbDMNN: fit-exponent and fit-coefficient derivatives for fit-set optimisation
#include "integrals/two_electron/fit_metric.hpp"             // VbbNN, VbbDN, VbbxDDN, VbbxDN, VbbxDNN, VbbxyDDN: the two-centre metric
#include "integrals/two_electron/fit_nuclear.hpp"            // VbqN, VbqxDN and _1 forms: nuclear attraction of fit functions
#include "integrals/two_electron/fit_process_map.hpp"       // vrrmap1nn, NVbb: partner atoms and the atom-to-process list of fit integrals
#include "integrals/two_electron/fit_shift_note.hpp"        // note_fit_shift: the note on a metric eigenvalue near the inverse's shift
#include "integrals/two_electron/fit_vectors.hpp"            // VabbNN, V4abbNN, V44abbNN, VabbxDDNN, V44abbxDDNN, VabbxDNN, VabbxyDDNN and their V4 forms: three-index fit vectors
#include "integrals/two_electron/half_transformed.hpp"      // VboboI, mVonnn, mVonon: half-transformed integrals (lambda x|mu y)
#include "integrals/two_electron/integral_block_record.hpp"  // block_record: layout, writer and reader of the integral block record
#include "integrals/two_electron/magnetic_three_index.hpp"    // VabbhI: magnetic-field derivative three-index records (London orbitals)
#include "integrals/two_electron/pair_fit.hpp"                // CfffI, CfffxDI and kernels: constrained pair-atomic fit records, their gradient
#include "integrals/two_electron/pair_fit_kernels.hpp"        // Vfifj, Vfififj, Vfififxj, mov_VLLLx and checks: pair fit integrals
#include "integrals/two_electron/pair_fit_records.hpp"        // pair_fit_records: positions of the pair-fit index and value records
#include "integrals/two_electron/shell_pair_estimates.hpp"   // QffNN, QbbNN: Schwarz-type shell-pair estimates
#include "integrals/two_electron/spinor_four_index_integrals.hpp"   // V44ffffI, V44ffffxDI, spinor_block_record: the two-spinor four-index record and its gradient
#include "integrals/two_electron/spinor_three_index_integrals.hpp"  // V44fffI, mov_V44LLL, mov_v44ijk, ind_v44kij, v44kij_ind: two-spinor three-index records
#include "integrals/two_electron/stored_gradient.hpp"        // VbbbbxDI, VbbbbDI: gradient and energy from two-particle density records
#include "integrals/two_electron/stored_integrals.hpp"       // VbbbbI, Vbbbb2I, VbbbbN4: stored integrals by shell quartets
#include "integrals/two_electron/three_index_array.hpp"      // VabbMNN: all three-index integrals of a small molecule in memory
#include "integrals/two_electron/three_index_gradient.hpp"   // VfffxDI, VffoxDI, add_VfffxD, add_V4fffxD: gradient of weighted three-index records
#include "integrals/two_electron/three_index_integrals.hpp"  // VfffI, VfffI_L1, VffoI, VfffDffo, add_Vfff, add_V4fff, movers, index helpers: three-index records (four 1: scalar four-component)
#include "integrals/two_electron/two_centre_blocks.hpp"      // add_Vff, add_Vffx, mov_VLL, mov_vij, mov_V0LL, mov_v0ij: two-centre blocks
#include "integrals/two_electron/work_plan.hpp"              // Nbbbb, Nbobo, pair_threshold: the pair table and planned counts
