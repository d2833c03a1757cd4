// Combinations of the fit metric with its inverse and the derivative
// transform of a regularised metric function. Packed triangles of order n,
// triangle k of a record at byte 8 k n(n+1)/2. Collective: the records are
// read and written on the master, the products shared by all processes.
#pragma once

namespace qv {

// With A = triangle 0 of record A and B = triangle 0 of record B: triangle 1
// of A = A, triangle 0 of A = c B + b B A B.
void riUmm(const char* A, const char* B, int n, double b, double c);
// The first-order companion for gradients: triangle 0 of A = b B A B;
// Q = Q - P' A B - (A B)^T P' with P' = P - (c/2) B (P, Q packed records).
void riU1mm(const char* A, const char* Q, const char* P, const char* B, int n, double b, double c);
// X (triangle 0) = Q (G o (Q^T X Q)) Q^T with G_ij = rif1ij(l_i, l_j, 1/x)
// and the eigen record holding a triangle slot, the n eigenvalues l and the
// n eigenvectors Q (one after another). Returns the timer's reading.
double riXVinv(const char* X, const char* eigen, int n, double x);

}  // namespace qv
