// The MM0 model (the IM model sits in models/mm/im). The MM0 energy and its sub-models type their atoms
// and list their bonds with the force field's typing and bond lists
// (`MMType`, `mm_Kb`); the parameter layout the model Hessian reads is
// models/mm/mm0_data's, filled from the block by `mm0_view`.
// Built: the block and its text, typing, the property request and the
// sub-models 1, 2, 3, 8 and h over the pair, radial, multipole, charge-
// transfer and many-body kernels, the finite-difference test, the fit hooks
// `mm0_ppar` and `mm0_gpar_1p`, the distributed energy `mm0_n2_energy`
// over its list kernels and the pair-potential plots `mm0_plot`.
#pragma once
#include <cstdint>

#include "models/mm/mm0/mm0_angular.hpp"  // mm0_fijk, mm0_fijkl: three- and four-atom angular factors
#include "models/mm/mm0/mm0_block.hpp"    // mm0b, Mm0Header, Mm0View, mm0_view: the "mm0data" block
#include "models/mm/mm0/mm0_bond_orders.hpp"   // mm0_foij, mm0_borr, mm0_co: model-3 bond orders
#include "models/mm/mm0/mm0_bond_sums.hpp"     // mm_coK: per-atom bond sums
#include "models/mm/mm0/mm0_charge_matrix.hpp"    // mm0_V00: the charge-charge matrix
#include "models/mm/mm0/mm0_charge_transfer.hpp"  // mm_sij, mm0_A00: the charge-transfer matrix
#include "models/mm/mm0/mm0_dipole_maps.hpp"      // mm0_u0r, mm0_umr, mm0_ux0r, mm0_u0rx, mm0_v0r
#include "models/mm/mm0/mm0_fit.hpp"              // mm0_ppar, mm0_gpar_1p: fit selectors, properties and their derivatives
#include "models/mm/mm0/mm0_four_body.hpp"        // mm0_E0r4: four-body energy
#include "models/mm/mm0/mm0_four_body_charges.hpp"  // mm0_U0r4, mm_pij, mm_addV0x: four-body electronegativity
#include "models/mm/mm0/mm0_multipole_matrices.hpp"  // mm0_Vm0, mm0_Vmm, mm0_Vmo and their pair kernels
#include "models/mm/mm0/mm0_multipole_pair.hpp"      // mm0_vpll, mm_pvr, mm_fer, mm_fpr: damped multipole blocks
#include "models/mm/mm0/mm0_n2_coulomb.hpp"  // mm_n2_V00, mm_n2_V00_1, mm_n1_V00b, mm_n1_V_test: Coulomb energy of fixed charges
#include "models/mm/mm0/mm0_n2_pairs.hpp"  // mm0_mine, mm_n1_E0r2, mm_n1_Q0r2: distributed pair terms over the lists
#include "models/mm/mm0/mm0_n2_tuples.hpp"  // mm_n1_E0r3, mm_n1_Q0r3, mm_n1_E0r4: distributed three- and four-centre terms
#include "models/mm/mm0/mm0_one_atom.hpp"            // mm0_f3q, mm0_f4q, mm0_Q0r1, mm_U0r1, mm0_E0r1, mm0_Eq
#include "models/mm/mm0/mm0_pairs.hpp"  // mm0_vij, mm0_v0ij, mm0_v6ij, mm0_fbr, mm0_fij, mm0_f1ij, mm_f0ij
#include "models/mm/mm0/mm0_plot.hpp"  // mm0_plot: pair-potential plot files
#include "models/mm/mm0/mm0_polarisation.hpp"        // the shared second derivatives of sub-models 1 and 2
#include "models/mm/mm0/mm0_response_blocks.hpp"     // mm0_fhq, mm0_hmmi, mm0_hmmij, mm0_hmm, mm0_hmmul
#include "models/mm/mm0/mm0_three_body.hpp"          // mm0_E0r3: three-body energy
#include "models/mm/mm0/mm0_three_body_charges.hpp"  // mm0_U0r3, mm0_Q0r3, mm_w0ijk: three-body shifts
#include "models/mm/mm0/mm0_tuples.hpp"              // arms, triple rows and block scattering of the tuples
#include "models/mm/mm0/mm0_two_body.hpp"            // mm0_E0r2, mm0_c6: two-body term
#include "models/mm/mm0/mm0_request.hpp"  // Mm0Request, mm0_energy_1p: the property request and its dispatch
#include "models/mm/mm0/mm0_text.hpp"     // inpmm0, mm0_input, mm0_print, mm0_print_h0: the "$mm0data" text
#include "models/mm/mm0/mm0_typing.hpp"   // mm0_str, mm0_lm, mm0_r0n, mm_cqm, mm_prn: types and multipoles
#include "models/mm/mm0/records.hpp"
#include "models/mm/mm0_data/mm0_data.hpp"  // Mm0Data, mm0_fpe0: the MM0 parameter layout and the radial factor

namespace qv {

// Checks the derivatives of the serial MM0 evaluation against central
// differences in the coordinates and the field (a negative level).
void mm0_test_E_1p(const double* field, const double* xyz, const int32_t* z, const char* labels,
                   const int32_t* bonds, const int32_t* bond_orders, const unsigned char* block, int charge, int n,
                   int width);
// The distributed MM0 energy and gradient (theory MM0_N2), on every process;
// complete on the master.
void mm0_n2_energy(double* energy, double* gradient, const double* xyz, const int32_t* z, const char* labels,
                   const int32_t* bonds, const int32_t* bond_orders, const unsigned char* block, int width, int n,
                   int level);

}  // namespace qv
