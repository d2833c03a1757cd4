// The CCD driver on stored integrals (theory CCD_OLD), closed shell.
#pragma once

namespace qv {

// Adds the CCD correlation energy to *energy (master) for a closed-shell
// reference: orbitals Ca, energies ea, nc core, no correlated occupied of
// n, the stored integrals ints; at most maxit passes (maxit >= 1) to a
// residual norm at or below thr.
void ECCDI(const char* ints, const char* Ca, const char* ea, double* energy, double thr, int nc, int no, int n,
           int maxit);

}  // namespace qv
