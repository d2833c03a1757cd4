// Fock matrices of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/fock/coulomb_1p.hpp"  // qm_FJ0_1p ... qm_FJ3_1p, qm_DJ*_1p: single-process J and its products
#include "models/qm/fock/coulomb_n.hpp"  // qm_FJn, qm_DJn: J and its products from stored tensors
#include "models/qm/fock/cutoff_dipole_n.hpp"  // qm_On, qm_Oxn, qm_Hrn, qm_Hrn0, qm_HrxDn0: cut-off switch, field, dipole
#include "models/qm/fock/direct_jk_n.hpp"  // qm_FJnd, qm_FKnd, qm_RxJnd, qm_RxKnd: J and K with tensors recomputed
#include "models/qm/fock/dispersion_n.hpp"  // qm_F6Js ... qm_R6xKnd: r^-6 J and K over a process's pattern
#include "models/qm/fock/dispersion_z_1p.hpp"  // qm_F6J_1p, qm_F6K_1p, qm_FZ_1p ...: single-process r^-6 and Z
#include "models/qm/fock/exchange_1p.hpp"      // qm_FK0_1p ... qm_DK10_1p: single-process K and its products
#include "models/qm/fock/exchange_n.hpp"  // qm_FKn, qm_DKn: K and its products from stored tensors
#include "models/qm/fock/multipole_matrices.hpp"  // qm_Uij, qm_Uij_l: multipole interaction matrices
#include "models/qm/fock/multipole_terms_n.hpp"  // qm_Ldn ... qm_UJ, qm_U6J, qm_UJn: long-range U and U6 terms
#include "models/qm/fock/one_electron_n.hpp"  // qm_E0n, qm_Hn, qm_Vn and gradients: over a process's pattern
#include "models/qm/fock/owned_one_centre.hpp"  // qm_FJ0a ... qm_DK0a: one-centre J and K of owned atoms
#include "models/qm/fock/solid_multipoles_n.hpp"  // qm_UJn_l, qm_UJn_l0: the U term over solid harmonics
#include "models/qm/fock/sparse_jk_n.hpp"  // qm_FJ0s ... qm_RxK1: two-centre J and K over pair lists
#include "models/qm/fock/tensor_stores_n.hpp"  // qm_Rn, qm_R6n, qm_R0a, qm_R1a and gradients: stored tensors
