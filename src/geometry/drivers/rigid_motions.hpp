// Overall translations and rotations of a structure, and rotations of
// Cartesian derivative arrays by one 3 x 3 matrix.
//
// A structure is n = 3N doubles, atom a at 3a, 3a+1, 3a+2. Packed Hessians
// hold the lower triangle by rows, (i, j <= i) at i(i+1)/2 + j. U is a
// 3 x 3 matrix stored by rows (U[3i + j] = U_ij); every routine replaces a
// vector v by U^T v and a tensor A by U^T A U.
#pragma once

namespace qv {

// T (room for 6n): rows 0-2 the unit translations, rows 3.. the orthonormal
// rotations about the centroid (r of them: 3, 2 for a collinear structure, 0
// for one atom), later rows zero. Returns 3 + r.
int tr6(double* T, const double* x, int n);
// Every 3 x 3 block (a, b <= a) of the packed Hessian of N atoms: U^T B U.
void rot3_H(double* H, const double* U, int N);
// m consecutive tensors, 9 doubles (full != 0) or 6 packed ones each: U^T A U.
void rot3_A(double* A, const double* U, int m, int full);
// X: rows x 3N stored column by column; every atom's 3-vector of every row: U^T v.
void rot3_ng(double* X, const double* U, int rows, int N);

}  // namespace qv
