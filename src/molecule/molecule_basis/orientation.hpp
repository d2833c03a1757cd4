// Orientation and structure utilities over sets of atoms: 3 doubles per point
// (bohr), frames 9 doubles row by row with one axis per row. The moments
// tensor about a centre is the unit-mass inertia tensor.
#pragma once
#include <cstdint>

namespace qv {

struct MoleculeBlock;

// Symmetry analysis of the molecule's n atoms (xyz, atomic numbers z, both
// the block's arrays): centres them, finds the point group within tol,
// rotates to its standard orientation (block->orient = the rotation) and
// symmetrises. pgroup (3 ints), *order (operations) and symbol (8 bytes) are
// written; map receives each atom's orbit; *displacement the largest atom
// shift of the symmetrisation. Returns the number of orbits, -1 when no point
// group fits (C1, "?"), negative after " symmetry error!".
int mol_symm(MoleculeBlock* block, double* displacement, int32_t* map, int32_t* pgroup, int32_t* order, char* symbol,
             double tol, const int32_t* z, double* xyz, int n);
// Principal axes of n unit-mass points: centroid, axes as rows in ascending
// moments (right-handed), the first point, the largest distance from the
// centroid; local (may be xyz itself) receives the points in the axes frame.
// Every output may be null; n < 1 gives centre 0, axes 1, radius 0.
void mol_axes(const double* xyz, double* local, double* centre, double* axes, double* first, double* radius, int n);
// Oriented bounding box: principal axes (ascending moments), half-widths of
// the projections along them and the box centre; n < 1 gives zeros.
void molbox(const double* xyz, double* centre, double* axes, double* half, int n);
// Complex moments sum (u.(x - o) + i v.(x - o))^k, k = 1 .. L (L pairs, real
// part first) with u, v rows 0 and 1 of frame.
void zaxmom(double* moments, const double* frame, const double* origin, const double* xyz, int n, int L);
// Frame about axis (rows u, v, axis) turned so that the first azimuthal
// moment of modulus >= eps (orders 1 .. L) is real and positive; moduli (L)
// and frame may be null. Returns that order, 0 when none.
int zmaxis(double* moduli, double* frame, const double* axis, const double* origin, const double* xyz, int n,
           double eps, int L);
// The structures among m (n atoms each, one after another, atomic numbers z)
// that differ from every earlier kept one by more than 3 n eps (molcmp,
// plain and inverted); their indices into list, ascending. Returns the count.
int mol_uniq(const double* structures, const int32_t* z, int32_t* list, int n, int m, double eps);
// Classes of m points around a structure: points whose structure-plus-point
// copies match within 3 n eps share a class, numbered 0, 1, ... by first sight.
void molpos(int32_t* classes, const int32_t* z, const double* xyz, const double* points, int n, int m, double eps);
// Distances of all atom pairs i > j at i(i-1)/2 + j, with the packed index of
// the pair of types min + max (max + 1)/2.
void mol_rqq(double* r, int32_t* pair, const double* xyz, const int32_t* types, int n);

}  // namespace qv
