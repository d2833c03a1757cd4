// The QM model's single-process energy terms: the entry points of the folder.
// Built: the one-electron Hamiltonian matrices. Pending: dipole and
// derivative matrices, the packed two-electron tensor stores, the
// zeroth-order energy, the charge model and the two-electron gradients and
// Hessians. The hybrid-orbital variant and the single-process energy both
// build on them.
#pragma once

#include "models/qm/energy_terms/one_electron_1p.hpp"  // qm_H0n_1p, qm_H1n_1p, qm_H2n_1p, qm_Hn_1p, qm_F0n_1p
#include "models/qm/energy_terms/tensor_stores_1p.hpp"  // qm_R0n_1p, qm_R1n_1p, qm_numR, qm_Zn_1p, qm_R6n_1p ...: packed stores
#include "models/qm/energy_terms/zeroth_order_1p.hpp"  // qm_E0_1p, qm_Ex0_1p, qm_Exx0_1p, qm_add6, qm_add9
#include "models/qm/energy_terms/one_electron_derivatives_1p.hpp"  // qm_F0xDn_1p, qm_HxDn_1p, qm_HxxDn_1p ...: gradients and Hessians of sum H D
#include "models/qm/energy_terms/dipole_1p.hpp"  // qm_Hrn_1p, qm_HrxDn_1p ...: dipole-operator matrices
#include "models/qm/energy_terms/two_electron_derivatives_1p.hpp"  // qm_R0xPn_1p, qm_RxPn_1p, qm_R6xPn_1p ...: two-electron gradients and Hessians
#include "models/qm/energy_terms/supermatrix_1p.hpp"  // qm_movRn_1p, qm_movR6n_1p, qm_movZn_1p, qm_Vr0Dn_1p ...: supermatrix and potential
#include "models/qm/energy_terms/charge_model_1p.hpp"  // qm_kbnn_1p, qm_qkbnn_1p, qm_An_1p, qm_qA_1p, qm_uA_1p, qm_AxWn_1p ...: charge model
#include "models/qm/energy_terms/fock_checks_1p.hpp"  // qm_test_DJ, qm_test_FK: J and K beside the expanded tensor
