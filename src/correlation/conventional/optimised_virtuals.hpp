// MP2 and CID over an optimised virtual space: the first nact - nc - noa
// virtual orbitals (v) are correlated, and v is rotated against the other
// virtual orbitals (u) until the energy functional is stationary. Each cycle
// turns v and u semicanonical, transforms, solves for the amplitudes, forms
// the densities and the orbital gradient, and takes a restricted Newton step
// (|x| <= 0.5) by the subspace solver; the cycle after the first that
// converges is final and rotates nothing. Closed shell only; the caller
// refuses the other references before the SCF. On return the master's
// *energy (the reference energy on entry) holds E0 plus the correlation
// energy of the final cycle; "Ca" holds the rotated orbitals, "ea" their
// semicanonical energies and "Da" the doubles density (packed, orbital
// basis). thr: the orbital gradient norm of convergence (and, for CID, the
// residual norm of its iterations); maxit: CID passes per cycle.
// Collective. Checks: tests/decks/correlation/omp2_*, ocid_*, and
// tests/correlation/conventional/optimised_virtuals_reference.py (a dense
// reference on psi4 integrals).
#pragma once

namespace qv {

void EOMP2(const char* ints, const char* Fa, const char* Fb, const char* Ca, const char* Cb, const char* ea, double thr,
           const char* eb, const char* Da, const char* Db, const char* D, const char* W, double* energy, int nc,
           int noa, int nob, int nact, int n, int restricted, int maxit);
void EOCID(const char* ints, const char* Fa, const char* Fb, const char* Ca, const char* Cb, const char* ea, double thr,
           const char* eb, const char* Da, const char* Db, const char* D, const char* W, double* energy, int nc,
           int noa, int nob, int nact, int n, int restricted, int maxit);

}  // namespace qv
