// The open-shell singlet Kohn-Sham model: Na - 1 doubly occupied core
// orbitals and two open orbitals a, b, E = 2 E[M] - E[T] of the mixed
// determinant M (alpha core + a, beta core + b) and the triplet T (alpha
// core + a + b, beta core), both fitted-density Kohn-Sham energies over the
// same orbitals. Collective; records written on the master.
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// The SCF by quasi-Newton orbital rotations from the orbitals in "Ca";
// energy[0..4] (hartree): total, one-electron, Coulomb, exchange,
// correlation, each 2 M - T; the field (the master's copy, three doubles)
// adds field.mu to both determinants. Leaves "Ca", "ea", "Da", "Db", "Fa", "Fb" (M
// then T), "da", "db", "fa", "fb", "W", "S", "H0", "invA" of the final
// orbitals. Returns the SCF time.
double EOSDFa(const FittedScfRecords& r, double convergence, const FunctionalDescriptor& functional, double* energy,
              double cut, int na, int iterations, int grid_adapt, const double* field);
// The gradient of E = 2 E[M] - E[T] (hartree/bohr) into the gradient record,
// from the records EOSDFa left, with the field's terms.
void ExOSDFa(const FittedScfRecords& r, const char* gradient, double cut, const FunctionalDescriptor& functional,
             const double* field);
// Theory OSDFT: refusals, EOSDFa, the energy records, the saved orbitals,
// the post-SCF report and for level 1 the gradient (df_Energy calls it).
void OSDFT(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
           const double* field, const char* save, const char* print_keys, int hamiltonian, int level, int grid_adapt);

}  // namespace qv
