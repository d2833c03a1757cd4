// The scalar four-component Kohn-Sham SCF with DIIS over separate large and
// small components (records: records.hpp). Collective.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// Start orbitals "Ca" ("Cb"): C_L then C_S (n x n each, occupied columns
// first). Writes the orbitals, their energies "ea" ("eb"), "Energy",
// "ESCF", "Q1", "ET", "Ev", and at the end the densities "D" and "W" of the
// gradient. Returns the CPU time of "SCF Equations".
double scf4diis(const rec::ScfSettings& scf, const FunctionalDescriptor& functional);
// A (packed, order m, positive definite) := A^-1/2.
void symorth(double* A, int m);

}  // namespace qv
