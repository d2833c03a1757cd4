// Model Hessian, multipole kernels and neighbour lists: the entry points of the folder.
#pragma once
#include "geometry/model_hessian/box_tree.hpp"                   // mm_nbdiv, mm_xbdiv, mm_rbdiv, mm_dbdiv, mm_b2div1, mm_d1bdiv, mm_b2div: box tree and near/far Coulomb energy
#include "geometry/model_hessian/coulomb_sums.hpp"               // mm_v00nnii, mm_v00nnij, mm_u00mmij, mm_v00mmij, mm_Enn_p2, rmmmax: point-charge Coulomb sums
#include "geometry/model_hessian/explicit_model_hessian.hpp"     // mm_H0_n2, mm_H0nn, mm_add6c, mm_add9c, EnH0: the packed H0 model Hessian and the theory H0
#include "geometry/model_hessian/h0_kernels.hpp"                 // mm_H0p, mm_h0ij, mm_h0ijk, mm_h0ijkl, mm_h0iklj: H0 parameters and bonded kernels
#include "geometry/model_hessian/matrix_free_model_hessian.hpp"  // mm_H0x_n1, mm_H0y_n1, mm_H0x_p: H0 products and the model step over all processes
#include "geometry/model_hessian/model_hessian_fit.hpp"          // mm_H0r2, mm_H0r3, mm_H0r4: the H0-type Hessian with per-type parameters
#include "geometry/model_hessian/multipole_moments.hpp"          // mm_qnxyz, mm_qoxyz, mm_q1nxyz, mm_wnxyz, mm_vnxyz2: moments, translations, expansions
#include "geometry/model_hessian/multipole_tensors.hpp"          // mm_f0, mm_wxyz, mm_v0nn, mm_wnnd: Cartesian multipole interaction tensors
#include "geometry/model_hessian/neighbour_lists.hpp"            // Krr_n1p, Krr_n1, Krr_n2, mm0_Krr: pair lists within the sum of two radii (bohr)
#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"  // mm_v0ll, mm_wmm, sh0n .. sh3i: solid-harmonic multipole interactions
#include "geometry/model_hessian/torsion_term.hpp"               // mm_fiklj: the MM0 four-atom torsion term with derivatives
