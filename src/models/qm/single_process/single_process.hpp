// One-process energies of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/single_process/qm_energy_1p.hpp"  // qm_energy_1p, qm_limits_1p, qm_occupations, qm_test_E_1p: the driver and its check
#include "models/qm/single_process/rotation_space.hpp"  // VoSpace, qm_vo_density, qm_vo_project: the rotation space
#include "models/qm/single_process/response_solver.hpp"  // qm_XHF_1p, qm_vo_hessian_product, qm_vo_fock_terms: the response solve
#include "models/qm/single_process/rotation_kernels.hpp"  // qm_Fx_1p, qm_Dx_1p, qm_Dxx_1p, qm_Fxx_1p, qm_Rxxz_1p, qm_Rxx_1p, qm_Rxzx_1p, qm_print_xvo_1p: rotation-space kernels
#include "models/qm/single_process/f11_coupling.hpp"  // qm_F11, qm_F11w, qm_F11a and their x forms, qm_sm, qm_w1: second-shell-set coupling
#include "models/qm/single_process/fock_diagonal_models.hpp"  // qm_EF_1p, qm_DH_1p, qm_EH_1p, qm_DxH_1p, qm_ExxH_1p: one-matrix orbital models
#include "models/qm/single_process/fock_diagonal_rotations.hpp"  // qm_XF_1p, qm_FYx_1p, qm_DCx_1p, qm_FYxx_1p: their rotation-space kernels
#include "models/qm/single_process/qm_ehf_1p.hpp"  // qm_EHF_1p, qm_ExxHF_1p, qm_ncpl: the SCF and its response
#include "models/qm/single_process/given_density.hpp"  // qm_ED_1p: the energy, Fock pair and products of a given density
#include "models/qm/single_process/coupling_energy.hpp"  // qm_E1HF_1p: the coupling energy, its Fock pair and gradient of a given density
#include "models/qm/single_process/a1_energy_kind.hpp"  // qm_a1_energy_1p: model kind -16, the energy and gradient of the a1 density
#include "models/qm/single_process/hybrid_corrected.hpp"  // qm_hybrid_scf_1p: model kind 8, the corrected hybrid-orbital SCF
#include "models/qm/single_process/model_terms.hpp"  // qm_fixed_terms_1p: the fixed terms of the SCF kinds, with the field
#include "models/qm/single_process/rotated_second_order.hpp"  // qm_CeT2osv_1p, qm_CeG2osv_1p, qm_E2voT2_1p, qm_E2voX0_1p and checks
#include "models/qm/single_process/model_diis_scf.hpp"  // qm_EaHF_1p: the model SCF with DIIS and smeared occupations
