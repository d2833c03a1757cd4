// Frequency-dependent polarisabilities of a closed-shell Kohn-Sham reference
// of the fitted model: the time-dependent coupled-perturbed equations for
// the three field directions in a growing subspace, with the fitted Coulomb
// and exchange-correlation response. Collective; records on the master.
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"

namespace qv {

// wave: nwave photon energies (hartree). Per frequency prints the electric
// dipole - electric dipole tensor (au) with its eigenvalues, the electric
// dipole - magnetic dipole and dipole - quadrupole tensors, and writes the
// 33 doubles of the frequency to "Polariz" (at 33 k).
void Polariz(const FittedScfRecords& r, const unsigned char* scf, const FunctionalDescriptor& functional,
             const double* wave, int nwave);

}  // namespace qv
