// Restricted orbital-optimised CC02 and CCD on the full AO arrays (the
// method words "CC02" and "CC0D" of the restricted AO-basis bench, closed
// shells).
#pragma once

namespace qv {

// From the orbitals of the orbital record (orthonormalised in S) and T2 = 0:
// core-occupied, core-virtual and occupied-virtual rotations with the
// first-order doubles until the gradient and residual norms sum below 1e-9
// (a Newton step refined by up to 16 Jacobi passes each iteration); then,
// with a D record, the multipliers, the AO densities W, D (N^2) and P (N^4)
// of the Lagrangian with the line " E(D)=" recomputed from them, and the
// orbitals made semicanonical per class (their Fock eigenvalues written to
// the orbital-energy record). *E: E0 + E2 with the nuclear repulsion enn.
// At 64 iterations of either solve without convergence the run ends with one
// line and no result.
void rn_ECC02(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, const char* W,
              double enn, const char* D, const char* P, double* E, int N, int Nc, int No);

// The same cycle with the full coupled-cluster doubles equations: without a
// core class, coupled-cluster doubles in Brueckner orbitals.
void rn_ECC0D(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, const char* W,
              double enn, const char* D, const char* P, double* E, int N, int Nc, int No);

}  // namespace qv
