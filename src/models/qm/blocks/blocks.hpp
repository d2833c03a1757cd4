// Counts, distance functions, block and tensor kernels of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/blocks/atom_counts.hpp"       // qm_num, qm_Ne0, qm_d0, qm_f0 ...: atom blocks and counts
#include "models/qm/blocks/block_rotation.hpp"    // qm_vcccc, qm_vccccx, qm_vccccxx: four-index blocks into the molecular frame
#include "models/qm/blocks/four_index_contractions.hpp"  // qm_Vijkl*, qm_Pijkl*: four-index blocks with densities
#include "models/qm/blocks/frame_multiplies.hpp"  // qm_mulNL, qm_mulLN: shell rotations by degree
#include "models/qm/blocks/one_centre_blocks.hpp"  // qm_Hii, qm_Hi, qm_Hrii: one-centre Hamiltonian and dipole blocks
#include "models/qm/blocks/one_centre_tensors.hpp"  // qm_Riiii, qm_Riiiij, qm_Riiiiii: one-centre repulsion tensors
#include "models/qm/blocks/radial_functions.hpp"  // qm_rxx, qm_fbij, qm_evij, qm_fvij, qm_f6ij ...: distance functions
#include "models/qm/blocks/tensor_layouts.hpp"    // qm_moviiii ... qm_moviiiiii: packed tensor layouts
#include "models/qm/blocks/two_centre_block.hpp"  // qm_Hij, qm_Hij_test: the two-centre one-electron block
#include "models/qm/blocks/two_centre_tensors.hpp"  // qm_Riijj, qm_Rijjj, qm_Rijij, qm_sRij: two-centre repulsion tensors
#include "models/qm/blocks/zeroth_order_blocks.hpp"  // qm_e0iiii, qm_v0iiii, qm_v0iiiij, qm_Eijk ...: zeroth-order energy blocks
#include "models/qm/blocks/dispersion_potential_blocks.hpp"  // qm_R6ij, qm_c6i, qm_V0ii: r^-6 and point-charge blocks
#include "models/qm/blocks/three_centre_products.hpp"  // qm_SikSjkHk, qm_Bij, qm_SkiSkjHij, qm_EkSkiSkj ...: three-centre products
#include "models/qm/blocks/three_centre_block.hpp"  // qm_Hijk: the three-centre one-electron block
#include "models/qm/blocks/multipole_kernels.hpp"  // qm_Ldii, qm_dLii, qm_vLii, qm_Uij_cl, qm_d6ii, qm_Aij ...: per-atom kernels
