// The model grid of the AM density-functional terms: atom-centred shells of
// the power-3 logarithmic radial rule, Lebedev spheres whose size each shell
// chooses from the atoms' occupied functions, Becke weights of order 4; and
// the AM basis functions at a point. Values per function: 1 (order 0), 4
// (value, x, y, z; order 1) or 10 (then xx, yy, zz, xy, xz, yz; order 2).
#pragma once

#include "models/am/integrals/am_reference.hpp"

namespace qv {

inline constexpr int kAmGridShells = 120;     // radial shells per atom
inline constexpr double kAmGridScale = 7.0;   // radial scale (bohr)

// One atom's occupied (set 0) or virtual (set 1) functions at point, centred
// at centre: (L + 1)^2 functions in the set's order, nothing for an empty set.
void am_bfval(double* out, const double* point, const double* centre, AmEl el, int set, int order);
// All atoms' occupied functions into occ and virtual functions into virt
// (either may be null), atom by atom.
void am_fnval(double* occ, double* virt, const double* point, const double* coords, const AmEl* atoms, int order,
              int N);
// Sphere sizes (N x nr, atom by atom): per shell the smallest order from 17
// in steps of 6 at which the shell integrals of the squared occupied
// functions change by at most tol, 131 when none does.
void am_ngrid(int* counts, const double* coords, const AmEl* atoms, int nr, int N, double tol, double R);
// Grid size of a count table.
long am_grid_size(const int* counts, int nr, int N);
// Weights w and points xyz (3 per point) of the count table, atom by atom,
// shell by shell.
void am_wgrid(double* w, double* xyz, const int* counts, const double* coords, int nr, int N, double R);
// G (3N) += the derivative with respect to the atoms of
// sum_j (dw_j w_j + dxyz_j . r_j) through the points' motion with their atom
// and the partition weights; the atom axes and the counts held fixed.
void am_wxgrid(double* G, const double* dw, const double* dxyz, const int* counts, const double* coords, int nr,
               double R, int N);
// Difference check of am_wxgrid (atom steps +-0.001, the grid rebuilt with
// the same counts, so its axes turn): prints "g(i)=G (G - difference)" per
// coordinate and returns the largest deviation.
double am_wxgrid_test(const double* dw, const double* dxyz, const int* counts, const double* coords, int nr, int N,
                      double R);
// y_i += a x_i^2, i < n.
void add_f2n(double* y, const double* x, int n, double a);

}  // namespace qv
