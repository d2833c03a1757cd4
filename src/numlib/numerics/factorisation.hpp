// Orthonormalisation in a metric and L D L^T factors of packed symmetric
// matrices. Factor layout, written over the packed A (code 0): element
// (i, j), j < i, holds L(i, j) of the unit lower triangular L, element (i, i)
// holds D_i; A = L D L^T. Every solver accepts every factorisation's output.
// No pivoting: a zero D_k gives non-finite values.
#pragma once

namespace qv {

// Gram-Schmidt of the m vectors C (n x m, code 1, m <= n) in the metric S,
// given SC = S C (read only): c_i^T S c_j = delta_ij afterwards, vector j a
// combination of input vectors 0 .. j. Collective; C and SC are used on the
// master only. Stops on a vector dependent on the earlier ones.
void orthogonalize(double* C, const double* SC, int n, int m);
// In-place factorisation on this process: blocked by 8 rows, row by row
// (left-looking), and right-looking. n <= 1 does nothing.
void tridec(double* A, int n);
void tridec_1(double* A, int n);
void tridec_1a(double* A, int n);
// m right-hand sides of length |n| in b -> x (x may be b). n > 0: x = A^-1 b;
// n < 0: x = D^-1/2 L^-1 b, so that x . x = b^T A^-1 b; n = 0 does nothing.
void trislv(const double* F, double* x, const double* b, int n, int m);
// The full solve of trislv (n > 0) with the products against the rows
// already solved taken a block of 64 rows at a time through mulmm: the same
// sums in another order, at the speed of a product for many right-hand
// sides. x may be b.
void trislv_blocked(const double* F, double* x, const double* b, int n, int m);
// Collective factorisation; A is read and written on the master only.
void tridecomp(double* A, int n);
// Collective X := A^-1 X for the n x m X (code 1) with the factor F; F and X
// are used on the master only. X = 1 gives A^-1.
void triinv(const double* F, double* X, int n, int m);

}  // namespace qv
