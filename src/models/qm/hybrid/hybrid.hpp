// Hybrid forms of the QM model: the entry points of the folder.
// The distributed second-order energy (`qm_n1_E2nBC`) solves its amplitudes
// with the virtual-occupied solver `qm_n1_Xvo` of the distributed SCF, which
// itself runs on this folder's block products: it goes above that solver
// (with the distributed drivers of models/qm/energy), not here.
#pragma once

#include "models/qm/hybrid/distributed_group_terms.hpp"  // qm_n1_E0m, qm_n1_E0xm, qm_n1_Gm, qm_n1_xem, qm_n1_em ...: owned groups
#include "models/qm/hybrid/distributed_products.hpp"  // qm_n1_Haa, qm_n1_Hgaa, qm_n1_HBm, qm_n1_HBgm, qm_n1_DBm ...: stored blocks
#include "models/qm/hybrid/distributed_second_order.hpp"  // qm_n1_E2mmBC: second-order energy over distributed group pairs
#include "models/qm/hybrid/distributed_transforms.hpp"  // qm_cHaa, qm_c0Haa, qm_c1Haa, qm_fHaa, qm_ftHaa ...: transforms on many processes
#include "models/qm/hybrid/distributed_zeroth_order.hpp"  // qm_n1_E0m_opt, qm_n1_X0m: zeroth-order minimisation, response
#include "models/qm/hybrid/group_orbitals.hpp"  // qm_eCm, qm_oem, qm_nom, qm_no0rm, qm_locCm, qm_iCnm, qm_orcm ...: orbital-group bookkeeping
#include "models/qm/hybrid/group_ownership.hpp"  // qm_pHm, qm_p0Hm, qm_n1_kHm, qm_n1_kDm: group owners, patterns
#include "models/qm/hybrid/group_terms.hpp"  // qm_HBm_1p, qm_HBgm_1p, qm_DBm_1p, qm_E0m_1p, qm_Gm_1p, qm_Ctm_1p ...: zeroth-order group terms
#include "models/qm/hybrid/hybrid_coefficients.hpp"  // qm_kCnm, qm_kCnm1, qm_bCnm, qm_bCnm1, qm_bGnm: B C over the sparse layout
#include "models/qm/hybrid/hybrid_response.hpp"  // qm_FxBC_1p, qm_DxBC_1p, qm_FxxBC_1p, qm_RxxzBC_1p: first-order SCF response terms
#include "models/qm/hybrid/group_layout.hpp"  // QmGroupLayout: the group layout of each orbital set, passed together
#include "models/qm/hybrid/hybrid_scf.hpp"  // qm_EHFm_1p, qm_XHFm_1p: the hybrid SCF and its Newton solver
#include "models/qm/hybrid/hybrid_transforms.hpp"  // qm_Haa_1p, qm_Haax_1p, qm_Hgaa_1p, qm_f0Haa_1p, qm_cHaa_1p ...: per-atom transforms
#include "models/qm/hybrid/orbital_groups.hpp"  // qm_iHaa_1p, qm_n1_iHaa, qm_nHaa, qm_nr_sort, qm_nr_u, qm_kca_1p ...: orbital groups
#include "models/qm/hybrid/rotation_parametrisation.hpp"  // qm_Ctaa_1p, qm_Gaa_1p, qm_Gxaa_1p, qm_t0Caa, qm_Ctaa ...: per-atom blocks from angles
#include "models/qm/hybrid/second_order_changes.hpp"  // qm_E2mmx_1p, qm_E2mmBCx_1p, qm_E2mmBCex_1p, qm_E2mmBCe_test1: its changes
#include "models/qm/hybrid/second_order_driver.hpp"  // qm_E2HFm_1p, qm_E2HFm_t2, qm_E2xxHFm_1p, checks: single-process E2
#include "models/qm/hybrid/second_order_energy.hpp"  // qm_E2mm_1p, qm_E2mmBC_1p, qm_E2mmBCe_1p: second-order pair energy
#include "models/qm/hybrid/shell_localisation.hpp"  // qm_c4l, qm_c4xl, qm_C4, qm_C4x, qm_C4j, qm_al: shell-population measure
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"  // qm_E0m_opt_1p, qm_X0m_1p: zeroth-order minimisation and response
