// The DFT_N4 model: Kohn-Sham DFT with four-index Coulomb and exact
// exchange computed directly over the orbital basis, exchange-correlation
// on the molecular grid. Energy (hartree) and nuclear gradient
// (hartree/bohr) of one geometry, left in records. Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// energy[7] (master; cleared by the caller): total, one-electron, Coulomb,
// exchange (exact and grid), correlation, dispersion. scf: the settings of
// "scf_data"; field: three doubles; level 1 adds the gradient. Writes
// "Energy", "ESCF", "ET", "Ev", "EJ", "Ex", "Ec", "E6", "Dipole" (nine
// moments), the orbitals, densities and Kohn-Sham matrices; returns whether
// the SCF converged.
bool dfn4_Energy(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, double* energy,
                 const double* field, const char* save, const char* print_keys, int level, int grid_adapt,
                 int hamiltonian);
// Test hook: on, every pass builds Coulomb and exact exchange from the whole
// density with no density screen (every quartet and record pair the
// integral cut-off keeps), and so do the response builds of the second
// derivatives: the reference of the screened builds.
void set_dfn4_unscreened(bool on);

}  // namespace qv
