// Fit-basis values of one process's walk over a grid, kept for the next walk
// over the same points: an SCF or a response solver integrates on one grid
// with one fit set call after call, and forming the values (bfval, its
// exponentials) took two fifths of such a call. Per process, one walk's worth
// for each grid entry in the heap, together at most the arena's free room.
#pragma once
#include <cstdint>

#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// One point's values: nv functions of ncomp(g) doubles each, their numbers.
struct FitPointValues {
  const double* values;
  const int32_t* index;
  int nv;
};

// Starts a walk over grid entry e (0 fine, 1 coarse) with the fit set (its
// extents set by bfsiz) at gradient level g: what was kept for the entry
// stays only when the fit set as bfval reads it and g are the same bit for
// bit.
void fit_kept_start(const BasisBlock* fit, int g, int e);
// The values at the walk's t-th visited point P with the walk's neighbour
// list: the kept ones when point t was kept with these coordinates and this
// list bit for bit (so they are bfval's), else bfval's into s, kept when
// there is room.
FitPointValues fit_kept_values(const BasisBlock* fit, const double* P, XcWalk& s, int g, int64_t t);

}  // namespace qv
