// Basis values of a compact block of points, written straight into the lane
// groups of the block's quadratic form, and the block's densities (no
// gradient) from them: the Slater densities of the grid construction.
#pragma once
#include <cstdint>

#include "dft/grids/point_blocks.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// Scratch of block_rho for blocks of at most bmax points and the extents bfsiz
// last set (one arena block, freed with arena_free(block)).
struct ValueBlock {
  double* reach;    // per shell of the basis: the squared distance beyond which it is zero
  double* r2;       // squared distances of the block's points, a row per listed atom
  double* u;        // offsets of the points from one atom and their r2, four rows
  double* radial;   // radial sums of one atom's shells, a row per shell
  double* g;        // exponentials of one primitive
  double* harm;     // solid harmonics, a row per harmonic
  double* work;     // monomial stack of the harmonics
  double* record;   // the harmonics of one point
  double* far;      // per atom: the largest reach of its shells
  int32_t* shells;  // the shells one atom has in a block
  int32_t* segments;  // the block's pieces (first point, count, columns)
  int32_t* active;  // list positions of the atoms that reach the block
  int nactive;
  int bmax, stride, natom;
  void* block;
};
ValueBlock value_block_take(const BasisBlock* basis, int bmax);

// rho of the packed density matrices Da and, when Db is not null, Db at the
// npt <= bmax points pts + 3 ids[k] into ua[4 k] and ub[4 k], from the
// functions of the atoms of list (ascending, ended by -1). A point's rho is
// the quadratic form of block_densities over the functions listed at it,
// with bfval0's values (exponentials within 2 ulps), whatever the block;
// compact blocks (point_blocks order) are cheaper. Returns false, and writes
// nothing, when a single point lists more functions than s can hold; the
// caller then takes bfval0 and block_densities.
bool block_rho(double* ua, double* ub, const double* Da, const double* Db, const BasisBlock* basis,
               const double* pts, const int32_t* ids, int npt, const int32_t* list, ValueBlock& v, DensityBlock& s);

}  // namespace qv
