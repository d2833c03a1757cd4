// Complex Hermitian eigen-solver: Householder reduction to a real symmetric
// tridiagonal matrix, the tridiagonal eigen-solver, back-transformation.
// A packed Hermitian H of order n holds H(j, k), j <= k, at complex index
// k(k+1)/2 + j (pairs of doubles, real part first); eigenvector k is the n
// complex values from V + 2 k n (doubles). Everything runs on the caller.
#pragma once

namespace qv {

// Eigenvalues (ascending) into w (n doubles), eigenvectors into V (n x n
// complex); H is destroyed. n <= 0 returns at once.
void cdiagm(double* H, double* V, double* w, int n);
// Reduces H to the tridiagonal d (n), e (e[1 .. n-1], >= 0) with the phases
// phi (n complex, phi[n-1] = 1): the reduced element (k-1, k) is e[k] phi[k-1].
// Row k of H keeps the Householder vector u_k (k values, zero or u^H u = 2);
// the imaginary parts of the diagonal are not read (they are set to zero).
void creduce3(double* H, double* d, double* e, double* phi, int n);
// Takes n complex vectors of length n in V from the tridiagonal basis to the
// basis of H, using the phases phi and the vectors left in H by creduce3.
void creflect3(double* V, const double* H, const double* phi, int n);

}  // namespace qv
