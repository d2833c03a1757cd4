// Density models of the QM model: block densities of the a1 model built
// without diagonalising the model Fock matrix, and the block rotations that
// move their parameters.
#pragma once

#include "models/qm/density_models/a0_block_density.hpp"  // qm_t_Da0ii, qm_t_Da0N, qm_t_Da0QN, qm_t_Xa0QN: a0 density
#include "models/qm/density_models/a0_functional.hpp"  // qm_t_fDDa0, qm_t_f2DDa0, qm_t_Da0_B, qm_t_fDDa0_opt2, qm_t_fDDa0_test: closed-form a0 functional
#include "models/qm/density_models/a0_gradients.hpp"  // qm_t_GDa0Q, qm_t_PDa0Q, qm_t_PDDa0Q and their changes: a0 gradients
#include "models/qm/density_models/a0_solved_derivatives.hpp"  // qm_t_GDDa0, qm_t_XDDa0, qm_t_GxDDa0 and checks: derivatives of the solved a0 density
#include "models/qm/density_models/a0_residual.hpp"  // qm_t_ADDa0Q, qm_t_ADXa0Q, qm_t_AGDa0Q, qm_t_ADZa0Q, qm_t_AZXa0Q, qm_t_AGZa0Q, qm_t_AXXa0Q, qm_t_AGXa0Q: a0 residual
#include "models/qm/density_models/a1_block_density.hpp"  // qm_t_Da1ij, qm_t_Da1ii, qm_t_Da1N, qm_t_Da1QN: a1 density
#include "models/qm/density_models/a1_density_fit.hpp"  // qm_t_fDa1D0, qm_t_fxDa1D0 and their angle forms, qm_t_fDa1D0_opt2, qm_t_fDa1D0_test: the a1 density fit
#include "models/qm/density_models/a1_derivative_checks.hpp"  // qm_t_PuDDa1_test_1p, qm_t_HDa1_test, qm_t_DDa1o_test: checks of the a1 derivatives
#include "models/qm/density_models/a1_block_hessians.hpp"  // qm_t_Ga1ijn, qm_t_Ya1ijn, qm_t_Fa1ijn: second derivatives of <H, -K>
#include "models/qm/density_models/a1_energy_kernels.hpp"  // qm_t_EDa1, qm_t_GDa1o, qm_t_PDa1, qm_t_UDa1: tr(W D) and its gradients
#include "models/qm/density_models/a1_first_order.hpp"  // qm_t_Xa1ij, qm_t_Xa1N, qm_t_Xa1QN: its first-order changes
#include "models/qm/density_models/a1_gradients.hpp"  // qm_t_Ga1ij, qm_t_Ya1ij, qm_t_Ga1N, qm_t_Ya1N: gradients of <H, D>
#include "models/qm/density_models/a1_jacobians.hpp"  // qm_t_Xa1ijn, qm_t_Xa1iin: Jacobians of the blocks
#include "models/qm/density_models/a1_residual.hpp"   // qm_t_ADDa1, qm_t_ADXa1o, qm_t_ADXa1n: idempotency residual
#include "models/qm/density_models/a1_residual_weights.hpp"  // qm_t_AGDa1o, qm_t_AGXa1o, qm_t_DGQa1o, qm_t_DUXa1o: weighted residual
#include "models/qm/density_models/a1_response.hpp"  // qm_t_PDDa1, qm_t_UDDa1, qm_t_PuDDa1_1p: the response
#include "models/qm/density_models/a1_solver.hpp"    // qm_t_DDa1_opt2_1p: the a1 solve
#include "models/qm/density_models/a1_target_response.hpp"  // qm_t_uDDa1_2, qm_t_uDDa1_opt2, qm_t_uDDa1_test: target response of the a1 band energy
#include "models/qm/density_models/a_block_density.hpp"  // qm_t_Daij, qm_t_Xaij, qm_t_Xaijn, qm_t_Gaij, qm_t_DaQN: a density
#include "models/qm/density_models/a_residual.hpp"  // qm_t_ADDaQ, qm_t_ADXanQ, qm_t_GDaQ, qm_t_PDaQ, qm_t_PDDaQ: a residual
#include "models/qm/density_models/block_printers.hpp"  // qm_t_qD, qm_t_da_print, qm_t_dq_print, qm_t_db_print, qm_t_eaa
#include "models/qm/density_models/block_solvers.hpp"  // qm_t_DDa_opt2, qm_t_DDa0_opt2, qm_t_DDa0_1_opt2, qm_t_ADXa0_test: a and a0 solves
#include "models/qm/density_models/coefficient_routines.hpp"  // qm_t_Fmm_diag0, qm_t_Fii, qm_t_Fmm, qm_t_nm, qm_t_mn, qm_t_Cm_e: routines of the coefficient tests
#include "models/qm/density_models/density_test_driver.hpp"  // qm_t_Da_test: the density-matrix test driver
#include "models/qm/density_models/masked_density_energy.hpp"  // qm_t_EFDU, qm_t_EFXU, qm_t_DFU_it, qm_t_DFU_1, qm_t_DFV_1 and the check: the masked-density energy
#include "models/qm/density_models/masked_idempotency.hpp"  // qm_t_EDU, qm_t_ED1U, qm_t_EDU_D_1, qm_t_EDU_Dx_1, qm_t_EDU_opt1 and checks: the masked idempotency functional
#include "models/qm/density_models/masked_idempotency_pairs.hpp"  // qm_t_ED2U, qm_t_ED1U1, qm_t_EDU_D_2, qm_t_EDU_D1n_2, qm_t_EDU_opt2 and checks: its pair-coordinate route
#include "models/qm/density_models/multiplier_dual.hpp"  // qm_t_fDFU, qm_t_fDFV, qm_t_fDFU_2, qm_t_fDFUu, qm_t_fDFU_opt1 and checks: the dual function of the multipliers
#include "models/qm/density_models/penalty_functional.hpp"  // qm_t_fqD, qm_t_fHD2w and its forms, qm_t_fHD2w_opt2, qm_t_fHD2w_test: the idempotency-penalty functional
#include "models/qm/density_models/solved_derivatives.hpp"  // qm_t_GDDa, qm_t_GDDa1, qm_t_XDDa1 and their checks: derivatives of the solved densities
#include "models/qm/density_models/weighted_energies.hpp"  // qm_t_EDDaw, qm_t_EDDa1w, their optimisers and checks: weighted energies of the a and a1 models
#include "models/qm/density_models/weighted_response.hpp"  // qm_t_DDa1w_opt: the weighted response iteration of the a1 model
#include "models/qm/density_models/block_rotations.hpp"  // qm_t_carot, qm_t_gca, qm_t_xca, qm_t_gxca, qm_cac
