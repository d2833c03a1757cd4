// Generalised eigenproblems H c = E S c of the reference-function drivers
// by canonical orthogonalisation: S = U s U^T, columns of U scaled by
// 1/sqrt|s| (no direction dropped), U^T H U diagonalised continuing from
// the scaled U, so that column m of U is root m's coefficient vector.
#pragma once

namespace qv {

// S and H packed (order n) and destroyed; U n x n and e (n, ascending) out;
// s (n) receives the overlap eigenvalues; M is n x n scratch. An overlap eigenvalue that is
// exactly zero (a function with no component of its own) stops with one line
// naming the driver.
void ic_canonical_eigen(const char* driver, double* S, double* H, double* U, double* e, double* s, double* M, int n);

// The same, dropping the directions whose overlap eigenvalue is at most
// floor times the largest (a subspace whose corrections became dependent):
// returns the rank r kept, U then n x r and e r roots. With nothing dropped
// the bits are those of ic_canonical_eigen.
int ic_canonical_eigen_kept(double* S, double* H, double* U, double* e, double* s, double* M, int n, double floor);

}  // namespace qv
