// SCF of the AM model.
//   am_split_orthogonalisation.hpp  the split orthogonalisation of the basis
//       with its derivatives, operators and densities in the orthonormal
//       basis, start orbitals: s12m, sx12m, am_S12_1p, am_S12ov, am_S12ovx,
//       its collective form over three blocks am_S12, am_W12_1p, w12m, am_H12_1p, am_D12_1p, am_C0, am_C01, the checks
//       am_S12ov_test, am_S12ov_test1, am_test_W12_1p and the step y12m
//   am_four_index_contractions.hpp  Coulomb and exchange over the packed
//       four-index tensor and the weights of two densities: am_FJn4_1p,
//       am_FJKn4_1p, am_DJn4_1p, am_DJKn4_1p; the packed form of a tensor of
//       one- and two-atom elements (AmPairTensor, am_pV4count, am_pV4pack)
//       and the same contractions over it (am_pFJn4_1p, am_pFJKn4_1p)
//   am_four_index_scf.hpp  the four-index SCF by quasi-Newton rotations with
//       its derivatives (am_EscfN4_1p) and its orthonormal-basis form about a
//       reference density (am_EscfN4s_1p)
//   am_four_index_response.hpp  its orbital response to a correction energy
//       with the relaxed densities and derivatives (am_DscfN4_1p) and its
//       orthonormal-basis form (am_DscfN4s_1p)
//   am_occupied_virtual.hpp  the second-order occupied-virtual corrections
//       with their densities and derivatives (am_EvoN4_1p, am_Evo1N4_1p,
//       am_Evo0N4_1p, am_Evo0N4s_1p) and the difference check
//       am_test_EvoN4_1p
//   am_fragment_expansion.hpp  the fragment expansion of the reference
//       model and its gradient (am_VSnnnn_1p, am_VSijkl, am_VSxDnnnn_1p,
//       am_VSxDijkl), scatter and gather (am_addv2, am_addv4, am_movv2,
//       am_movv4), reference occupations (am_D0n)
//   am_model_grid.hpp  the model grid (am_ngrid, am_grid_size, am_wgrid,
//       the grid-motion gradient am_wxgrid with its check am_wxgrid_test,
//       add_f2n) and the basis at points (am_fnval, am_bfval)
//   am_grid_terms.hpp  the exchange-correlation expansion about the
//       reference density on that grid (am_V_df_1p, am_Vgrid, am_ffo, am_Vff,
//       am_Vffff) and the gradient of its first- and second-order terms
//       (am_Vx_df_1p, am_Vxgrid, am_ffxo, am_Df, am_Dffx, am_Dfff,
//       am_Dffffx, trace4) with its check am_Vxgrid_test
//   am_three_index_contractions.hpp  Coulomb and exchange over the
//       three-index tensor of one-atom pairs and their weights (am_npair3,
//       am_FJn3_1p, am_DJn3_1p, am_FKn3_1p, am_DKn3_1p)
//   am_three_index_scf.hpp  the three-index SCF with its derivatives
//       (am_EscfN3_1p) and its polarisability (am_AscfN3_1p)
//   am_bond.hpp  population and bond-index print (am_bond)
//   am_fitted_matrices.hpp  the fitted model matrices of a molecule and the
//       gradients of their contractions: am_pEqq_1p, am_pExqq_1p, am_pEij,
//       am_pSnn_1p, am_pSxDnn_1p, am_pFnn_1p, am_pFxDnn_1p, am_pAn, am_pVSnnnn_1p,
//       am_pVSxDnnnn_1p
//   am_fitted_pair.hpp  the fitted two-electron elements of an atom pair:
//       overlap, two-centre and one-centre elements in the local frame
//       (am_pSijr, am_pVijr, am_pv1ijr, am_pVi, am_pv1i), orthogonalised
//       (am_pVSijr) and rotated into the molecular frame (am_pVSiijj,
//       am_vccccij, am_vccccxij, am_vnclij), their difference checks
//       (am_pVijr_test1, am_pVSijr_test1, am_pVSiijj_test1), ijsqrt and the
//       record needs of the keys (am_pair_key_need, am_triple_key_need)
//   am_fitted_pair_checks.hpp  their comparisons with the reference
//       integrals (am_pVi_test, am_pVijr_test, am_pVSijr_test,
//       am_pVSiijj_test)
//
// The folder holds its SCF: the split orthogonalisation of the basis with its directional and reverse derivatives,
// operators and densities in the orthonormal basis, the start orbitals (`s12m`, `sx12m`, `am_S12_1p`, `am_S12ov`,
// `am_S12ovx`, the collective form over three blocks `am_S12`, `am_W12_1p`, `w12m`, `am_H12_1p`, `am_D12_1p`,
// `am_C0`, `am_C01`, the difference checks `am_S12ov_test`, `am_S12ov_test1`, `am_test_W12_1p` and the step `y12m`),
// Coulomb and exchange over the packed four-index tensor with the weights of two densities (`am_FJn4_1p`,
// `am_FJKn4_1p`, `am_DJn4_1p`, `am_DJKn4_1p`; over the packed form of the fitted tensor `am_pV4pack`,
// `am_pFJn4_1p`, `am_pFJKn4_1p`), the four-index SCF by quasi-Newton orbital rotations with its
// derivatives with respect to the metric, the one-electron matrix and the tensor (`am_EscfN4_1p`) and its
// orthonormal-basis form about a reference density (`am_EscfN4s_1p`), its orbital response to a correction energy by
// conjugate gradients with the relaxed densities and the derivatives with respect to the basis transformation and
// the tensor (`am_DscfN4_1p`) and its orthonormal-basis form (`am_DscfN4s_1p`), the population and bond-index print
// (`am_bond`), the second-order occupied-virtual corrections with their densities and derivatives (`am_EvoN4_1p`,
// `am_Evo1N4_1p`, `am_Evo0N4_1p`, `am_Evo0N4s_1p`, the difference check `am_test_EvoN4_1p`), the fragment expansion
// of the reference model with the fragments' grid terms and its gradient (`am_VSnnnn_1p`, `am_VSijkl`,
// `am_Vijkl_df`, `am_VSxDnnnn_1p`, `am_VSxDijkl`, `am_Vxijkl_df`, `am_addv2`, `am_addv4`, `am_movv2`, `am_movv4`,
// `am_D0n`, `am_d0n`), the model grid with its grid-motion gradient and the basis at points (`am_ngrid`,
// `am_grid_size`, `am_wgrid`, `am_wxgrid`, its difference check `am_wxgrid_test`, `add_f2n`, `am_fnval`,
// `am_bfval`), the exchange-correlation expansion about the reference density on it (`am_V_df_1p`, `am_Vgrid`,
// `am_ffo`, `am_Vff`, `am_Vffff`) and the gradient of its first- and second-order terms (`am_Vx_df_1p`, `am_Vxgrid`,
// `am_ffxo`, `am_Df`, `am_Dffx`, `am_Dfff`, `am_Dffffx`, `trace4`, the difference check `am_Vxgrid_test`), Coulomb
// and exchange over the three-index tensor of one-atom pairs with their weights (`am_npair3`, `am_FJn3_1p`,
// `am_DJn3_1p`, `am_FKn3_1p`, `am_DKn3_1p`), the three-index SCF with its derivatives and its polarisability
// (`am_EscfN3_1p`, `am_AscfN3_1p`). It works over the model's integrals; its grid takes the quadratures and
// partitions of dft/grids and the point evaluator of dft/xc.
#pragma once
#include "models/am/scf/am_bond.hpp"
#include "models/am/scf/am_fitted_matrices.hpp"
#include "models/am/scf/am_fitted_pair.hpp"
#include "models/am/scf/am_fitted_pair_checks.hpp"
#include "models/am/scf/am_four_index_contractions.hpp"
#include "models/am/scf/am_four_index_response.hpp"
#include "models/am/scf/am_four_index_scf.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_model_grid.hpp"
#include "models/am/scf/am_occupied_virtual.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "models/am/scf/am_three_index_contractions.hpp"
#include "models/am/scf/am_three_index_scf.hpp"
