// What the exchange-correlation drivers share: the scratch of one walk over a
// grid (a sphere's points and weights, the basis values of one point and the
// neighbour lists), the broadcast of master-only inputs, and the check that
// the point evaluator can serve the functional.
#pragma once
#include <cstdint>

#include "dft/functionals/functional_names.hpp"

namespace qv {

struct XcWalk {
  double* pts;     // 3 kLebedevMaxPoints: a sphere's points
  double* wts;     // kLebedevMaxPoints: their weights 4 pi r^2 w v
  double* values;  // nbf ncomp: basis values at one point
  double* widths;  // natom: analytic partition widths
  int32_t* list;   // natom + 1: neighbour list, -1 last
  int32_t* offs;   // natom + 1: first listed function of each list entry
  int32_t* index;  // nbf: listed function numbers
  double power;    // analytic partition exponent
  void* block;     // the first arena block (release frees the walk)
};

// Takes the walk's scratch from the arena (two blocks, released together by
// arena_free(walk.block)).
XcWalk xc_walk_take(int natom, int nbf, int ncomp);
// On the master the caller's array, elsewhere buffer: filled by a broadcast.
double* xc_shared(const double* mine, int64_t n, double* buffer);
// Gradient level g (0 or 1) of the functional; any other level (a density
// Laplacian or kinetic-energy density, an unknown name) stops the run naming
// the driver and the functional's codes.
int xc_level(const char* who, const FunctionalDescriptor* f);

}  // namespace qv
