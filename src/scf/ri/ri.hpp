// Density-fitted Hartree-Fock and MP2: the fit metric, fitted Coulomb and exchange, the RI drivers.
//
// The folder holds density-fitted Hartree-Fock and MP2: fit metric, its combinations and the derivative of the
// regularised inverse, fitted Coulomb and exchange, fit-vector steps of the fitted-density models, the
// exchange-correlation and C6 terms of fitted densities on the grid, transforms, drivers (with the Kohn-Sham forms
// `EriDF`, recomputed, and `EriDFI`, stored, of theory RIDFT; `Energy_HF2RI` runs the "$espmap" steps its caller
// hands in and the auxiliary charges of task FUNCTIONAL), gradients (with the term of the shifted metric inverse,
// `riVxDmm_shift`, in RIHF, RIMP2 and RIDFT), grid exchange-correlation matrices of given densities (`df_Fnn`,
// `df_Vnn`, `df_F0nn`, `df_F0nn_g`; the parametrised potential's density response `gridV0bb_k` and nuclear
// derivative `gridV0bb_x` (kept or moving weights)), CIS start data, local correlation potential, magnetic response,
// the MP2 with a density-functional zero-order Fock matrix (`EriMP2DF`, `EriMP2DF_param`: theories RIMP2DF and
// RIMP2DF_PARAM).
#pragma once

#include "scf/ri/cis_start_data.hpp"  // EriCIS, cis_excitations: start data of density-fitted CIS
#include "scf/ri/first_order_exchange.hpp"  // riF1Knn_mon, riF1Kno_mon (riF1Kno_fix/_fixed: SCF half kept): magnetic first-order and MP2-Lagrangian exchange
#include "scf/ri/fit_coulomb.hpp"  // riVmmDm, riDmDm, riFJmnn, riFJhmnn, riVmnnDnn, riVmnnDm, riVmnnDnn_d, riVmnnDm_d, riVmnnCno_d: fitted Coulomb
#include "scf/ri/fit_metric.hpp"        // riVmm, riVinv, rif1ij, riXnn: the fit metric and its inverse or factor
#include "scf/ri/fit_metric_forms.hpp"  // riUmm, riU1mm, riXVinv: metric combinations and the regularised-inverse derivative
#include "scf/ri/fit_vector_steps.hpp"  // riVmDm, ri_dJ, ri_vJ, riDJmoo_df: fit-vector steps of the fitted-density models
#include "scf/ri/fitted_correlation_potential.hpp"  // itVcHFri: the local correlation potential over fitted integrals (hartree)
#include "scf/ri/fitted_energy.hpp"  // Energy_HF2RI, riintV: the density-fitted HF driver and three-index set-up
#include "scf/ri/fitted_exchange.hpp"  // riRmon, riFKnn_mon, riFKnn2_mon, riFKno_mon, riFKno2_mon, FnoSno: fitted exchange
#include "scf/ri/fitted_gradient.hpp"  // riVxDmm, riVxDmDnn_d, riVxDmonCno_d, riintVxD: gradient terms of the fit (hartree/bohr)
#include "scf/ri/fitted_grid_terms.hpp"  // riVm_df, riVm1_df, riVm_df6, riDm_df6, riEx_df, riEx_df6: grid terms of fitted densities
#include "scf/ri/fitted_magnetic_response.hpp"  // CmagHF_ri, riRhmon: the fitted first-order Coulomb matrices "Fh" of a closed shell
#include "scf/ri/gradient_densities.hpp"  // riEJmoor, riEJmoou, riEKmoo, riPmon: gradient densities of the fitted SCF
#include "scf/ri/grid_xc_matrices.hpp"  // df_Fnn, df_Vnn, df_F0nn, df_F0nn_g: grid exchange-correlation matrices of given densities
#include "scf/ri/half_transformed.hpp"  // fitted::read_header, agree_batch, scatter_batch: half-transformed record reading
#include "scf/ri/metric_factor.hpp"  // fit::read_metric, inverse_times, half_solve, packed_inverse: either form of the metric
#include "scf/ri/mo_transforms.hpp"  // riRmvo, riPmvo, riYPmvo: (m|no) to (m|vo) and back
#include "scf/ri/mp2_dft_fock.hpp"  // EriMP2DF, EriMP2DF_param: RI-MP2 with a density-functional zero-order Fock matrix (RIMP2DF)
#include "scf/ri/mp2_drivers.hpp"        // EriMP2, EMP2aI: density-fitted MP2 energy and relaxed densities (hartree)
#include "scf/ri/mp2_pair_energies.hpp"  // riE2mvoc, riE2mvou, riE2vvc: MP2 pair energies from (m|vo) blocks (hartree)
#include "scf/ri/mp2_response.hpp"  // riDWYnn, riF1vo, riW1oo, riD1vo, riXevo, riDWXvo, riD1oo, riDnn, riWnn: relaxed MP2 density, orbital basis
#include "scf/ri/mp2_three_index_response.hpp"  // riYmon, riYKmon, riVmmPmon, ricopymon, riPJmnn, riPKmon: three-index MP2 response
#include "scf/ri/packed_four_index.hpp"  // RnnnnI, mRnnnn: every four-index integral in one packed array
#include "scf/ri/records.hpp"            // record names of the fitted road
#include "scf/ri/rihf_solvers.hpp"       // EHFaI, EriHF, EriHF_diis: density-fitted SCF (hartree)
#include "scf/ri/sparse_blocks.hpp"  // sparse_Cno, move_Con, add_Rnn, extract_Amm, ...: sparse blocks and sub-block movers
#include "scf/ri/sparse_lists.hpp"  // index_Cno, index_Rmo, reduce_index, divide_np, ...: sparse index lists

namespace qv {}  // namespace qv
