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

}  // namespace qv
