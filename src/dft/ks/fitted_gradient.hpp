// Nuclear gradient of the fitted-density Kohn-Sham energy. Collective; the
// master writes the gradient record (3 per atom, hartree/bohr).
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/ks/fitted_scf.hpp"

namespace qv {

// One-electron, core-potential and field terms, the three-index and metric
// terms of the fitted Coulomb and potential, and the exchange-correlation
// term of the fitted spin densities (grid weights included), from the
// records the SCF left ("W", "D", "Da", "Db", "da", "db", "fa", "fb").
void DFEx(const FittedScfRecords& r, const char* gradient, const unsigned char* scf,
          const FunctionalDescriptor& functional, const double* field, int hamiltonian);

}  // namespace qv
