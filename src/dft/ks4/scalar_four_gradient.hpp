// The nuclear gradient of the scalar four-component Kohn-Sham energy
// ("four"=2; records: records.hpp). Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// "Gradient" (3 Natoms, atom by atom x, y, z; written on the master) of the
// energy of scf4diis with the fitted densities "da", "db", "d" and the
// potential fits "fa", "fb" held at their converged values: nuclear
// repulsion, tr(W dS4) + tr(D_LL dV^LL + D_SS d(1/4 W0)) + 2c D_LS . dT^LS,
// sum_s f_s . d(a|rho_s) + (d/2 - f_s) . dA d_s, and the exchange-
// correlation term of the fitted spin densities on the grid with its weight
// derivatives. Hartree/bohr.
void GDF4a(const rec::ScfSettings& scf, const FunctionalDescriptor& functional);

}  // namespace qv
