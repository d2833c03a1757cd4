// The CID driver on stored integrals (theory CID_OLD): closed-shell and
// unrestricted energies, and on the closed shell the response densities of
// the gradient.
#pragma once

namespace qv {

// Adds the CID correlation energy to *energy (master): orbitals Ca, Cb,
// energies ea, eb (the beta ones read only when restricted is 0), nc core,
// noa and nob correlated occupied of n, the stored integrals ints; iterates
// at most maxit passes (maxit >= 1) to a residual norm at or below thr. A
// restricted reference with noa != nob stops with one line. On the closed
// shell the response part follows: Da receives the relaxed alpha density, D
// the relaxed total and W the energy-weighted density (basis functions,
// packed), and the values of ints are replaced by the two-particle density.
void ECIDI(const char* ints, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Da, double thr,
           const char* D, const char* W, double* energy, int nc, int noa, int nob, int n, int restricted, int maxit);

}  // namespace qv
