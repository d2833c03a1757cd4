// TDDFT excitation energies of a Kohn-Sham reference of the fitted model in
// the squared form Omega = D^2 + D^(1/2) K D^(1/2) (D the orbital-energy
// differences, K the fitted Coulomb plus exchange-correlation coupling, no
// exact exchange), by a Davidson iteration with products formed through
// the response of transition densities. Collective.
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// scf: the settings of "scf_data"; energies[0] the ground-state total
// energy (hartree). nstates states, the chosen one state (0-based; -1 the
// ground state, *w then 0); *w receives its excitation energy (hartree,
// master). four: the Hamiltonian
// code (0, 1). Prints the iterations, the leading excitations, the state
// energies and the electronic spectrum; stops with one line when the chosen
// root has a negative Omega eigenvalue (an unstable reference). gradient
// != 0: the response stage then leaves the records td.gDa .. td.gfb that
// ExTDDFa reads and frees.
void ETDDFa(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
            const double* energies, double* w, int nstates, int state, int four, int gradient);

}  // namespace qv
