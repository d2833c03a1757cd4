// The last stage of theory QM_N2B: the relaxed nuclear gradient and the
// dipole from the converged SCF and its corrections.
#pragma once

#include "models/qm/energy/n2b/n2b_corrections.hpp"

namespace qv {

// G (3 natoms, Eh/bohr) overwritten and mu (3, au; holding the core dipole)
// += the electronic dipole, both on the master; " g = " and " gmax = "
// printed. c, GY as the converged SCF left them, r and c->P as the
// corrections left them; f's one-electron matrices and tensors are spent
// (they hold the effective densities). Stops with one line when the
// multipliers' solve does not converge. Collective.
void qm_n2b_relaxed_gradient(double* G, double* mu, QmN2bCorrections* r, QmN2bClusters* c, const QmN2bStore& GY,
                             QmN2bFixed* f, const QmN2bSetup& s, const QmN2bModel& m, double conv);

}  // namespace qv
