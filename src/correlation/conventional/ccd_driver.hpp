// The CCD driver on stored integrals (theory CCD_OLD), closed shell or unrestricted.
#pragma once

namespace qv {

// Adds the CCD correlation energy to *energy (master): orbitals Ca, Cb,
// energies ea, eb, nc core, noa and nob correlated occupied of n, the stored
// integrals ints; restricted != 0 takes the closed-shell equations (noa =
// nob), otherwise the unrestricted ones; at most maxit passes (maxit >= 1)
// to a residual norm at or below thr.
void ECCDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double* energy,
           double thr, int nc, int noa, int nob, int n, int restricted, int maxit);

}  // namespace qv
