// The matrices of the scalar four-component Kohn-Sham SCF over separate
// large and small components (records: records.hpp). Collective; records on
// the master.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// pass < 0: the one-electron blocks "S", "H0", "Enn" and the factorised fit
// metric "invA". pass >= 0: from "Da" ("Db") the fitted Coulomb and
// exchange-correlation terms, "Fa" and "Fb" (two-electron blocks LL, SS),
// "EJ", "Ex", "Ec"; rebuild != 0 builds the grid anew (prints " grid:").
// scf: the settings of "scf_data" (restrict, Na, Nb, the first cut-off).
void HDFs4a(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int rebuild, int pass);

}  // namespace qv
