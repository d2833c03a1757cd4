// Nuclear gradient and dipole of the TDDFT state whose response ETDDFa
// (gradient != 0) solved: the one-electron, core-potential, Coulomb-type and
// exchange-correlation terms of the state's relaxed densities and fits.
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"

namespace qv {

// Collective. Writes the gradient (hartree/bohr, 3 per atom) and the state's
// dipole (au) to the named records, reads the three doubles of the field
// (master), and frees the records ETDDFa left (td.gfb .. td.gDa).
// four: the Hamiltonian code; closed: a restricted reference; cut: the
// integral screening; invert, shift: the metric mode and its shift.
void ExTDDFa(const FittedScfRecords& r, const char* gradient, const char* dipole, const double* field,
             const FunctionalDescriptor& functional, int four, int closed, double cut, int invert, double shift);

}  // namespace qv
