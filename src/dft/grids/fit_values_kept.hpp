// Fit-basis values of one process's walk over a grid, kept for the next walk
// over the same points: an SCF or a response solver integrates on one grid
// with one fit set call after call, and forming the values (bfval, its
// exponentials) took two fifths of such a call. Per process, one walk's worth
// for each grid entry, in blocks from the system, together at most the
// arena's free room.
#pragma once
#include <cstdint>
#include <vector>

#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// One point's values: nv functions of ncomp(g) doubles each, their numbers;
// kept: the store holds them.
struct FitPointValues {
  const double* values;
  const int32_t* index;
  int nv;
  bool kept;
};

// bfval's values at P with the walk's neighbour list into its scratch (g:
// values alone, or with their gradients); their number.
int fit_values(const BasisBlock* fit, const double* P, XcWalk& s, int g);

// Starts a walk over grid entry e (0 fine, 1 coarse) of at most `points`
// points on this process with the fit set (its extents set by bfsiz) at
// gradient level g: what was kept for the entry stays only when the fit set
// as bfval reads it and g are the same bit for bit.
void fit_kept_start(const BasisBlock* fit, int g, int e, int64_t points);
// The values at the walk's t-th visited point P with the walk's neighbour
// list: the kept ones when point t was kept with these coordinates and this
// list bit for bit (so they are bfval's), else bfval's into s, kept when
// there is room.
FitPointValues fit_kept_values(const BasisBlock* fit, const double* P, XcWalk& s, int g, int64_t t);

// Per-point results kept beside the values, for a result that is a function
// of the point's values and of inputs listed in key (compared bit for bit):
// width doubles a point, served for a kept point while its values stay kept.
// Called before the walk (of at most `points` points); a different key or
// width drops what was kept.
void fit_kept_data_start(const std::vector<double>& key, int64_t width, int64_t points);
// Point t's kept result, or null.
const double* fit_kept_data(int64_t t);
// Keeps point t's result when t is the next point without one, its values
// are kept and there is room.
void fit_kept_data_put(int64_t t, const double* result);

}  // namespace qv
