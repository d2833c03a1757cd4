// Cyclic Jacobi diagonalisation of packed symmetric and Hermitian matrices,
// and the sign convention and ordering of eigenpairs. Eigenvector i is vector
// i of V, stored contiguously at V + i ld (complex: 2 i ld doubles).
#pragma once
#include <cstdint>

namespace qv {

// A (packed, order n, destroyed) -> eigenvalues e (ascending) and vectors V.
// ld == 0: V receives the n x n eigenvectors; ld > 0: V holds n vectors of
// length ld that receive the same rotations.
void jacdiag(double* A, double* V, double* e, int n, int ld);
// The same for the packed Hermitian H (complex); prints one line per sweep.
void jacdiagh(double* H, double* V, double* e, int n, int ld);
// Sign convention (largest component positive, |mode| <= 3) and ordering of
// n eigenpairs: mode 1 ascending, -1 descending, -2 descending |e|, others by overlap.
void ordev(double* V, double* e, int ld, int n, int mode);
// Phase convention (largest component real positive) and order of n complex
// vectors: mode 1 ascending, -1 descending, others unchanged.
void cordev(double* V, double* e, int ld, int n, int mode);
// New vector i = old vector perm[i] (n vectors of ld doubles); stops when perm
// is not a permutation of 0 .. n-1.
void ordv(double* V, const int32_t* perm, int ld, int n);
int iamaxn(const double* p, int n, int stride);  // first largest |p[i stride]|, 0 for n <= 0
int icamax(const double* z, int n);              // first largest |z|^2 of complex z, 0 if none
// Unitary rotation of n complex elements: x <- (b - i d) x + (a + i c) y,
// y <- -(a - i c) x + (b + i d) y.
void rot2x2h(double* x, double* y, int n, double a, double b, double c, double d);
// H <- U H U^H in the indices p < q of the packed Hermitian H of order n, U as
// in rot2x2h (requires a d == b c).
void rot2x2hm(double* H, int p, int q, int n, double a, double b, double c, double d);

}  // namespace qv
