// Rigid fragments: positions of a fragment's atoms from a few rigid-body
// parameters, with first and second derivatives, and the fragment's
// orthonormal rigid-body modes with their parameter derivatives. A fragment
// has a translation dimension a (1: z; 2: x, z; 3: x, y, z) and a rotation
// dimension b (0: one atom; 2: linear, atoms on the local z axis; 3), n = a + b
// parameters, translations first. Its state S (7 doubles) is the centroid
// (bohr) and the orientation: a unit quaternion (b = 3), the axis with S[6] = 0
// (b = 2), zeros (b = 0). Atom j sits at t + M^T P_j, P the local coordinates.
// Derivative arrays hold blocks of 3c doubles (atom by atom, x y z): n first
// derivative blocks, then n(n+1)/2 second derivative blocks in packed order.
#pragma once

namespace qv {

// c = -1: rebase v and U (4 x 4 for b = 3, 3 x 3 for b = 2) at the state S,
// rotation parameters zero. c = -2: S = the tangent image of the direction v
// (translation with zeros where a leaves them out, sum v_rot,k U_k+1).
// c >= 0: v given: the c positions X, derivatives dX and d2X (each null when not
// wanted) and the new state S (null: not wanted); v null: X from S alone.
void rigid_coord(double* X, double* dX, double* d2X, const double* P, double* S, double* U, double* v, int a, int b,
                 int c);
// Places atoms off .. off + c - 1 of a structure of N atoms in X (3N) and fills
// their columns of the row-by-row 3N-column matrices D (n rows), D2 (n(n+1)/2
// rows, null: not wanted), the modes T, R (3 rows each), dR (3n rows, row
// 3k + j) and d2R (3 n(n+1)/2 rows, null: not wanted). v null: the fixed
// fragment at P, only X, T and R are written.
void rigid_set(double* X, double* D, double* D2, double* T, double* R, double* dR, double* d2R, const double* P,
               double* U, double* v, int a, int b, int c, int off, int N);
// Rigid-body modes of c atoms at X: translations T and pivoted orthonormal
// rotations R (3 rows of 3c; rows left zero below the threshold thr), their
// derivatives dR (n blocks of 3 rows) along the coordinate derivatives dX and,
// when d2R is given, d2R (packed pairs of 3 rows; d2X null: X linear in the
// parameters).
void x3tr(double* T, double* R, double* dR, double* d2R, const double* X, const double* dX, double thr,
          const double* d2X, int c, int n);
void x3tr(double* T, double* R, double* dR, const double* X, const double* dX, double thr, int c, int n);
// The same modes and first derivatives by symmetric orthonormalisation:
// R = S^-1/2 R0 over the eigenvalues of S = R0 R0^T above thr^2, so R R^T is
// the projector onto the kept rotations (the unit matrix for a non-linear
// fragment).
void s3tr(double* T, double* R, double* dR, const double* X, const double* dX, double thr, int c, int n);
// Central-difference check of x3tr along the rows of dX (prints only).
void x3tr_test(const double* X, const double* dX, int c, int n, double thr);

}  // namespace qv
