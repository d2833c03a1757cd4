// Orthogonalisation of vector sets with a metric, projections out of a
// Hessian, quasi-Newton updates and small symmetric-matrix helpers. Vector
// sets: m vectors of length n, vector i at V + i n (complex: 2n doubles per
// vector). Symmetric matrices packed (code 0): (i, j), j <= i, at
// i(i+1)/2 + j; complex metrics packed Hermitian as in complex_products.hpp.
// Scratch comes from the arena and is given back before return.
#pragma once

namespace qv {

// Gram-Schmidt of the m vectors of V in the metric S (packed; null: unit
// metric); vectors whose remaining norm is <= eps are dropped, the kept ones
// move to the front. Returns their number.
int orthv(const double* S, double* V, int n, int m, double eps);
// The same for complex vectors with a packed Hermitian metric S (required).
int corthv(const double* S, double* V, int n, int m, double eps);
// Givens rotations of the m vectors of W so that vector j has zero
// components 0 .. j-1; the same rotations of the m vectors (length m) of U
// when U is given.
void rotm0(double* W, double* U, int n, int m);
// Orthonormalises the m vectors of V in place and replaces the packed H by
// P H P + x sum v v^T, P the projector onto their complement.
void projm(double* H, double* V, int n, int m, double x);
// Moves the m vectors of the orthonormal set V (n vectors of n) that project
// most onto the span of the m directions D to the last m slots, with their
// values in e (may be null).
void projmov(const double* D, double* V, double* e, int n, int m);
// Quasi-Newton update of the packed H with step s and gradient change y:
// kind 0 BFGS, else Powell's symmetric Broyden. Both satisfy H s = y.
void update(double* H, const double* s, const double* y, int n, int kind);
// Symmetrises the full n x n T (row by row) by rotations of its rows,
// rotating the n rows of length b of U alike: T <- R T, U <- R U.
void trsym(double* T, double* U, int n, int b);
// Rotation (c, s) that symmetrises the block [[tii, tij], [tji, tjj]] and its
// determinant det; an all-zero block gives (1, 0).
void sym2x2(double* c, double* s, double* det, double tii, double tjj, double tij, double tji);
// First-order change X of S^-1/2 in the eigenbasis of S (eigenvalues e, n + m
// of them) for the perturbation B; X and B packed of order n + m, the last m
// rows coupling n kept eigenvectors to m further ones.
void s32nn(double* X, const double* B, const double* e, int n, int m);
// Principal square root of the symmetric 2 x 2 M = (M00, M01, M11) in place:
// 0 on success, -1 not positive semidefinite, -2 no real root.
int sqrt2m(double* M);

}  // namespace qv
