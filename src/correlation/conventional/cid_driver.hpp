// The CID driver on stored integrals (theory CID_OLD), closed-shell energy.
#pragma once

namespace qv {

// Adds the CID correlation energy to *energy (master) for a closed-shell
// reference: orbitals Ca, energies ea, nc core, no occupied of n, the
// stored integrals ints; iterates at most maxit passes (maxit >= 1) to a
// residual norm at or below thr.
void ECIDI(const char* ints, const char* Ca, const char* ea, double thr, double* energy, int nc, int no, int n,
           int maxit);

}  // namespace qv
