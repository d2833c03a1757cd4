// Periodic cells: a finite cluster of copies of one cell, and the folds of
// the cluster's gradient and Hessian back onto the reduced variables (the
// positions of the atoms of one cell, then the six independent entries of
// the cell matrix). Lengths in bohr, angles in radians.
//
// Cell parameters: a, b, c, alpha (b^c), beta (a^c), gamma (a^b).
// Cell matrix M: 3 x 3 row-major, rows the cell vectors a, b, c, lower
// triangular; its independent entries, in the order of steps, gradients and
// Hessians: M[0][0], M[1][0], M[1][1], M[2][0], M[2][1], M[2][2].
// Translation list: ncell triples (t1, t2, t3), copy k shifted by
// t1 a + t2 b + t3 c. Cluster coordinates: copy after copy, nbase atoms each.
// A cell that is no cell (lengths not positive, linearly dependent vectors)
// stops the run with a one-line reason.
#pragma once
#include <cstdint>

namespace qv {

// Cell parameters to cell matrix.
void mol_xabc(double* M, const double* cell);
// Cell matrix to cell parameters a, b, c, alpha, beta, gamma.
void mol_abcx(double* cell, const double* M);
// Adds a step of six reals to the six independent entries of M.
void mol_dxabc(double* M, const double* step);
// Number of cell copies for the repeat counts (0 or less counts as 1): the
// cells of the ellipsoid inscribed in the block; a non-null list receives
// their triples in generation order.
int mol_pxyz(int32_t* list, int na, int nb, int nc);
// Length (bohr) of the translation vector of each of count triples.
void mol_rxyz(double* lengths, const double* M, const int32_t* list, int count);
// Sorts the translation list by increasing length (the zero triple first).
void mol_oxyz(int32_t* list, const double* M, int count);
// Cluster coordinates (3 nbase ncell) from nbase positions: copy k = in +
// its translation; out may be the same array as in.
void mol_bxyz(double* out, const double* in, const double* M, const int32_t* list, int nbase, int ncell);
// Folds the cluster gradient g (3 nbase ncell) in place onto the reduced
// variables (3 nbase + 6); g must hold max(3 nbase ncell, 3 nbase + 6) reals.
void mol_gbxyz(double* g, const int32_t* list, int nbase, int ncell);
// Folds the packed cluster Hessian (order 3 nbase ncell) in place into the
// packed Hessian of the reduced variables (order 3 nbase + 6); H must hold
// the larger of the two triangles. Scratch from the arena.
void mol_hbxyz(double* H, const int32_t* list, int nbase, int ncell);
// Finite-difference self-check of the two folds, printed: cell the six
// independent entries of M, positions the nbase atoms, gradient and Hessian
// (packed) of a quadratic model in the cluster coordinates.
void mol_bxyz_test(const double* cell, const double* positions, const double* gradient, const double* hessian,
                   const int32_t* list, int nbase, int ncell);

}  // namespace qv
