// Symmetric eigen-solver: Householder reduction of a packed symmetric matrix
// to tridiagonal form, the tridiagonal eigenpairs, back-transformation and
// ordering. Eigenvalues ascend; eigenvector k is the n values from V + k n
// with its largest component positive.
#pragma once

namespace qv {

// A packed (order n, destroyed: holds the Householder vectors) -> V (n x n), w (n); local, no messages.
// The vectors are orthonormal to working precision; the arena lends about n^2 + 600 n doubles.
void diagm(double* A, double* V, double* w, int n);
// The same result, collective: distributed when n / Nproc > 64; A, V, w on the master only.
void diagonalize(double* A, double* V, double* w, int n);
// Serial reduction: d[0 .. n-1], e[1 .. n-1]; u_k (u_k . u_k = 2 or zero) in the first k values of row k of A.
void reduce3(double* A, double* d, double* e, int n);
// Applies the stored reflections to m vectors of length n at V + j n: dir >= 0
// P_2 .. P_{n-1} (tridiagonal basis to that of A), dir < 0 the reverse order.
void reflect3(const double* A, double* V, int n, int m, int dir);
// Collective reduce3 over rows dealt i mod Nproc; A, d, e on the master only.
void reduce3p(double* A, double* d, double* e, int n);
// Collective reflect3 of n vectors over components dealt i mod Nproc; A, V on the master only.
void reflect3p(const double* A, double* V, int n, int dir);

}  // namespace qv
