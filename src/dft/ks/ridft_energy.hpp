// Theory RIDFT: Kohn-Sham DFT with the Coulomb term and the exchange-
// correlation potential from the density fitted in the second basis and the
// exact exchange of a hybrid through fitted three-index integrals. Energy and
// gradient of one geometry, left in records. Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// scf: the settings of "scf_data"; field: three doubles; direct != 0
// recomputes the three-index integrals, else stores them first. Writes
// "Energy", "ESCF", "ET", "Ev", "EJ", "Ex", "Ec", "E6" and "Dipole" (nine
// moments) and, at level 1, "Gradient" (hartree/bohr); returns whether the
// SCF converged. xc_mode: 0 the exchange-correlation of the fitted density
// (the theory's model, what df_Energy passes); non-zero that of the orbital
// density on the grid, in the stored solver only (direct 0).
bool ridf_Energy(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, const double* field,
                 const char* save, const char* print_keys, int hamiltonian, int direct, int v_alg, int grid_adapt,
                 int level, int xc_mode);

}  // namespace qv
