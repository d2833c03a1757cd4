// Symmetry-unique atoms and symmetric coordinates. The atoms (3 doubles each,
// bohr, in the standard orientation of their point group) are split into
// orbits under the operation list of molecule/symmetry_ops.hpp; each atom a
// gets a block B_a, 3 x d of its orbit's d free coordinates, column by column
// in nine doubles, scaled so that sum_a B_a^T B_a = I. The symmetric
// coordinates of orbit u occupy offsets[u] .. offsets[u+1]-1.
#pragma once
#include <cstdint>

namespace qv {

// Site of the point pos among nelements elements (unit directions with
// kinds: axis order, or -1 for a mirror normal): the index of the first one
// it lies on within tol, pos projected onto it; -1 on none; -3 at the origin
// of a non-polar group (pos set to the origin).
int symkx(double* pos, const double* elements, const int32_t* kinds, int nelements, int nonpolar, double tol);
// Orbits of natoms atoms under nops operations (types null or one integer
// per atom), with the element lists and the class tables (cls per element,
// images per class) of symst. Writes blocks (nine doubles per atom), map (the
// orbit of each atom, numbered in the order of their first atom) and
// offsets (orbits + 1 entries); each orbit's representative coordinates are
// replaced by their projection onto its site. Returns the number of orbits,
// or -1 after printing a diagnostic when the geometry does not fit the group
// within tol. Stops when nops is outside 1 .. kSymMaxOps.
int symun(double* blocks, int32_t* map, int32_t* offsets, double* xyz, const int32_t* types, const double* ops,
          double tol, const double* elements, const int32_t* kinds, const int32_t* cls, const int32_t* images, int nops,
          int nelements, int nonpolar, int natoms);
// s += B^T v: a Cartesian vector (coordinates or gradient, 3 per atom) onto
// the symmetric coordinates; s cleared by the caller.
void symm_g(double* s, const double* v, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms);
// v += B s: symmetric coordinates back to Cartesians.
void symm_x(double* v, const double* s, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms);
// Hs += B^T H B: H the packed 3N x 3N Cartesian Hessian, Hs packed over the
// symmetric coordinates (cleared by the caller).
void symm_H(double* Hs, const double* H, const double* blocks, const int32_t* map, const int32_t* offsets, int natoms);
// Hs = B^T H B formed column by column through B and H products: the slow
// reference of symm_H. Needs the memory arena.
void symm_H_test(double* Hs, const double* H, const double* blocks, const int32_t* map, const int32_t* offsets,
                 int natoms);

}  // namespace qv
