// The nuclear gradient of the four-spinor Kohn-Sham energy ("four"=3;
// records: records.hpp). Collective.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// gradient (3 Natoms, atom by atom x, y, z; written on the master) of the
// energy of df4_scf with the fitted density dfit and potential pfit held at
// their converged values: nuclear repulsion, Re tr(W dS) + Re tr(D d(T +
// V)), pfit . d(a|rho) + (dfit/2 - pfit) . dA dfit, and the exchange-
// correlation term of the fitted density on the grid with its weight
// derivatives. Hartree/bohr.
void df4_grad(const char* molecule, const char* basis, const char* fitbasis, const char* grid, const char* D,
              const char* W, double cut, const char* dfit, const char* pfit, const char* atomic, const char* gradient,
              const FunctionalDescriptor& functional);

}  // namespace qv
