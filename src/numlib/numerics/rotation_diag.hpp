// Plane-rotation lists applied over the processes, rotation-based
// diagonalisation, and the 2 x 2 rotation formulas. Angle theta of the column
// pair (x, y): (x, y) <- (cos theta x - sin theta y, sin theta x + cos theta y).
#pragma once

namespace qv {

// Collective: rotates the columns of X (nr x nc), or X against Y (nr x ncY).
// X == Y: nc(nc-1)/2 angles, pair (j, i), j < i, at i(i-1)/2 + j; otherwise
// nc ncY angles, pair (i of X, j of Y) at i + nc j. Used on the master only.
void rotate(double* X, double* Y, const double* angles, int nr, int nc, int ncY);
// Collective: eigenpairs of the packed A (not changed) by small simultaneous
// rotations; V, w on the master, ordered as by ordev mode 1. Prints one line per iteration.
void diagonrot(const double* A, double* V, double* w, int n);
// Jacobi rotation of the 2 x 2 matrix with off-diagonal a and diagonal difference b.
void xdiag2(double* s, double* c, double a, double b);
// Rotation maximising C cos 4phi + A sin 4phi, C = w + b^2/4 - a^2, A = a b.
void xdiag2w(double* s, double* c, double a, double b, double w);
// Packed A -> d (diagonal) and the n(n-1)/2 pair angles (|angle| <= amax) at the
// front of A; returns the largest |sin|.
double xdiagnn(double* A, double* d, int n, double amax, double tol);
// Sum of squares of the strictly lower elements of the packed A.
double sum2m(const double* A, int n);

}  // namespace qv
