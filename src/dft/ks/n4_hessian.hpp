// Level 2 of the DFT_N4 model: analytic second derivatives over the nuclear
// coordinates and the three field components (hartree/bohr^2, hartree/(bohr
// au), au), from the final orbitals, densities and Kohn-Sham matrices of
// dfn4_Energy and its exchange screening records. Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// Writes "Hessian" ((3N+3)(3N+4)/2 doubles, packed; the field enters as
// f . mu), "DipoleX" (3N rows of x, y, z) and "Polariz" (xx, yx, yy, zx, zy,
// zz of the field-field block). scf: the settings of "scf_data"; unscreened:
// the response builds take no density screen (the test hook of
// set_dfn4_unscreened). Returns whether the response equations converged.
bool dfn4_Hessian(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int hamiltonian,
                  bool unscreened);

}  // namespace qv
