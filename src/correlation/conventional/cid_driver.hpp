// The CID driver on stored integrals (theory CID_OLD): closed-shell and
// unrestricted energies.
#pragma once

namespace qv {

// Adds the CID correlation energy to *energy (master): orbitals Ca, Cb,
// energies ea, eb (the beta ones read only when restricted is 0), nc core,
// noa and nob correlated occupied of n, the stored integrals ints; iterates
// at most maxit passes (maxit >= 1) to a residual norm at or below thr. A
// restricted reference with noa != nob stops with one line.
void ECIDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, double thr,
           double* energy, int nc, int noa, int nob, int n, int restricted, int maxit);

}  // namespace qv
