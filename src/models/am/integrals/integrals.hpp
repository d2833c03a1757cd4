// Integrals of the AM model.
//   am_data.hpp       byte layout of the AM parameter record "am_data" (offsets,
//                     key tables, block positions, byte accessors)
//   am_reference.hpp  reference integrals over the elements' explicit shells:
//                     am_Sij, am_Tij, am_H0ij, am_Vijq, am_V0ijcc, am_V0icjc,
//                     am_V0ijc, am_Vijc, am_S0ic, am_Fij0kk, am_F0ijk,
//                     am_V0ijkl, am_d0i, am_V00, am_V0q, am_Qiijj (hartree, bohr)
//   am_matrices.hpp   reference matrices over the plain or doubled basis:
//                     am_Snn_1p, am_Tnn_1p, am_H0nn_1p, am_Srnn_1p, am_Vnn_1p,
//                     am_F0nn_1p, am_Uqq_1p, am_Uqq, am_V0qq_1p
//   am_gradients.hpp  weight contractions of their derivatives and the core
//                     energies' gradients: am_SxDnn_1p, am_TxDnn_1p, am_VxDnn_1p,
//                     am_F0xDnn_1p, am_SrDnn_1p, am_Uxqq_1p, am_V0xqq_1p
//   am_two_electron.hpp  the pair-packed two-electron array and its gradient
//                     contraction: am_Vnnnn_1p, am_VxDnnnn_1p (am_Vnn1nn_1p,
//                     am_VxDnn1nn_1p stop: the three-index form is not built)
//   am_transforms.hpp  basis transformations with back-propagation: am_Vcc,
//                     am_Vcccc, am_Vccccx, am_Dcc, am_Dcccc
//   am_basis.hpp      the basis layout over the atoms
//   am_shells.hpp     the shells of an element block; am_pair_lists.hpp their
//                     screened pair lists
//   am_fitted_blocks.hpp  fitted two-centre blocks with their derivatives:
//                     am_pFij, am_pFii, am_pFij_test
//   am_radial.hpp     the radial fit records AmPairFit, AmTripleFit and their
//                     functions: am_ufij, am_ueij, am_uvij, am_ufijk (with
//                     am_ufijk_test), expn, and the fits' bases p0val, p0coef,
//                     p1val, p1vals, p1coef, p01val, p011val, p011coef
//   am_triangle_grids.hpp  sampling grids over atom triples: grid3tsr,
//                     grid3trr, grid3rrr, fgrid3test, grid3test
//   am_triple_fits.hpp  fits of three-centre functions over the triangle
//                     variables: am_fit_ts, am_fit_tsa1, am_fit_tsa,
//                     am_fit_tsan, am_fit_wts, am_fit_ts1ran and the
//                     direct family am_fit_tsr, am_fit_tsra1, am_fit_tsra,
//                     am_fit_tsran (no caller in the program)
//   am_triple_analysis.hpp  basis analysis of three-centre data: am_tsrofit,
//                     am_to1srfit, cijk_test
//   am_radial_fits.hpp  least-squares fits of pair radial functions:
//                     am_rfit, am_ra1fit, am_rafit, am_ranfit (power form),
//                     am_fit_r, am_fit_ra1, am_fit_ra, am_fit_ran (Laguerre
//                     form), am_fit_dropped
//
// The folder holds the byte layout of "am_data" (`am_data.hpp`); the reference integrals over the elements' explicit
// shells (`am_Sij`, `am_Tij`, `am_H0ij`, `am_Vijq`, `am_V0ijcc`, `am_V0icjc`, `am_V0ijc`, `am_Vijc`, `am_S0ic`,
// `am_Fij0kk`, `am_F0ijk`, `am_V0ijkl`, `am_d0i`, `am_V00`, `am_V0q`) , the multipole coefficients of one-centre
// products (`am_Qiijj`) , the basis layout over the atoms and the reference one-electron matrices (`am_Snn_1p`,
// `am_Tnn_1p`, `am_H0nn_1p`, `am_Srnn_1p`, `am_Vnn_1p`, `am_F0nn_1p`, `am_Uqq_1p`, `am_Uqq`, `am_V0qq_1p`) , the
// pair-packed two-electron array and its gradient contraction (`am_Vnnnn_1p`, `am_VxDnnnn_1p`; `am_Vnn1nn_1p` and
// `am_VxDnn1nn_1p` stop: the three-index form is not built) , basis transformations with back-propagated weights
// (`am_Vcc`, `am_Vcccc`, `am_Vccccx`, `am_Dcc`, `am_Dcccc`) , the weight contractions of the one-electron
// derivatives with the electronic moments and the core-energy gradients (`am_SxDnn_1p`, `am_TxDnn_1p`,
// `am_VxDnn_1p`, `am_F0xDnn_1p`, `am_SrDnn_1p`, `am_Uxqq_1p`, `am_V0xqq_1p`) (the fragment expansion and the model
// grid over these are in models/am/scf). The reference integrals run on the explicit-shell kernels and ECP
// projections.
#pragma once
#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_fitted_blocks.hpp"
#include "models/am/integrals/am_gradients.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_radial_fits.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "models/am/integrals/am_transforms.hpp"
#include "models/am/integrals/am_triangle_grids.hpp"
#include "models/am/integrals/am_triple_analysis.hpp"
#include "models/am/integrals/am_triple_fits.hpp"
#include "models/am/integrals/am_two_electron.hpp"
