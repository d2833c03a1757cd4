// The MM0 and IM models. The MM0 energy and its sub-models type their atoms
// and list their bonds with the force field's typing and bond lists
// (`MMType`, `mm_Kb`); the parameter layout the model Hessian reads is
// models/mm/mm0_data's, filled from the block by `mm0_view`.
// Pending: the sub-models (1, 2, 3, 8, h), the finite-difference test
// `mm0_test_E_1p`, the distributed energy `mm0_n2_energy`, the IM model and
// the fit hooks.
#pragma once
#include <cstdint>

#include "models/mm/mm0/mm0_block.hpp"    // mm0b, Mm0Header, Mm0View, mm0_view: the "mm0data" block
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
