// One shell of an atom grid in space, and the orientation of each atom's
// spheres from its neighbours.
#pragma once

namespace qv {

// The n-point sphere scaled to radius r, turned into the atom's axes (rows of
// axes[9]) and moved to centre (null: not moved); weights 4 pi W v. points:
// 3 n doubles, weights: n. An n that is not a sphere size stops the run.
void angq(double* points, double* weights, const double* centre, const double* axes, int n, double r, double W);
// Axes of atom `atom` (rows of axes[9]): eigenvectors, in ascending order of
// eigenvalue, of minus the inertia tensor of the other atoms weighted by
// exp(-x d^2) (x <= 0: 0.125 per bohr^2).
void grid_axes(double* axes, const double* coords, int atom, int natom, double x);
// grad (3 natom) += the change of an integral over the atoms' spheres through
// their axes: M (9 per atom, by rows) = sum over the atom's points of
// (d integrand / d point) (x) (point - atom), axes those of the grid (x as
// grid_axes). An atom whose axes are not those of grid_axes at coords (a grid
// kept from another structure) does not turn and adds nothing; nor does a
// pair of equal eigenvalues (no defined turn within it).
void grid_axes_gradient(double* grad, const double* M, const double* axes, const double* coords, int natom, double x);
// hess (3 natom x 3 natom, full, by rows: row the gradient's component,
// column the coordinate moved) += the derivative of grid_axes_gradient's term
// with M held: the eigenvectors' second-order change (the same atoms and
// pairs left out).
void grid_axes_hessian(double* hess, const double* M, const double* axes, const double* coords, int natom, double x);
// omega (3 natom coordinates x natom atoms x 9, by rows): the turn Omega of
// each atom's axes per unit of each coordinate, a point of the atom moving by
// Omega (p - atom); grid_axes_gradient's term is sum over atoms of
// M : Omega. The same atoms and pairs as there add nothing.
void grid_axes_turns(double* omega, const double* axes, const double* coords, int natom, double x);

}  // namespace qv
