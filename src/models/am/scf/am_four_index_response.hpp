// Orbital response of the AM model's four-index SCF to a correction energy.
#pragma once

namespace qv {

// Solves A z = -b for the rotations of the SCF orbitals C (n x n over the o
// functions, energies e, from am_EscfN4_1p in the basis of the leading n x n
// block of X, N = n + Nv functions, X full N x N), b the rotation gradient
// of the correction's Lagrangian Z (dE/dC, n x n), by preconditioned
// conjugate gradients; adds the relaxed SCF densities to the correction
// densities Da, Db (packed N), their total to P, the relaxation terms to the
// leading block of W = dE/dX (full N x N), and overwrites T (the packed
// tensor over N) by dE/dT. h the packed one-electron matrix (leading n used).
// print != 0: one line per step. Equal orbital energies across two sets skip
// their pair in the preconditioner; the count is printed.
void am_DscfN4_1p(const double* h, double* T, double* P, const double* X, const double* C, const double* e, double* Da,
                  double* Db, double* W, const double* Z, int Na, int Nb, int n, int Nv, int print);

// The same over an orthonormal basis about the reference spin density Dref
// (packed N; F0 the Fock matrix there, leading n x n used): Fock matrices
// F0 + G(P - Dref), the Coulomb-only switch as in am_EscfN4s_1p. Adds the
// relaxed densities to Da, Db, writes their total to Ptot, Gsum = G_a(dD) +
// G_b(dD) over N for dD = D - Dref, and T = dE/dT. No transformation, no W.
void am_DscfN4s_1p(double* T, const double* F0, const double* Dref, double* Ptot, double* Da, double* Db, double* Gsum,
                   const double* Z, const double* C, const double* e, int Na, int Nb, int n, int Nv, int coulomb,
                   int print);

}  // namespace qv
