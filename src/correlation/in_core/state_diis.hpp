// One state by a direct iteration with DIIS, as the ionised and excited
// state drivers of CCSDSD and CCSDSD(I) take it over every spin case: per
// pass g = sigma of x, E = <c|g>/<c|c> over the vector c the sigma returns
// (x itself, its copy or its dressed form), r = g - E c in g, the line
// " iter=..: E=.., g=.." with the norm of r, then a DIIS step over the ring
// and x corrected by r. What a spin case supplies: the sizes, its kernels
// (sigma, correction), its weighted inner product, its pass limit,
// threshold and the label of the weights. The CC2 excitation energy takes
// the same iteration with a line of its own and no weights printed.
#pragma once

#include <cstdint>
#include <functional>

#include "correlation/in_core/diis_ring.hpp"

namespace qv {

// The drivers build it in the order of its fields.
struct StateDiis {
  const char* driver = "";  // named by the not-converged and not-finite lines
  int64_t L = 0;            // doubles of x, g and the vector sigma returns
  int passes = 32;
  double converged = 1e-6;  // on the norm of r
  const char* label = "";   // printed before the DIIS weights (null: no weights printed)
  bool overlap = false;     // the DIIS overlap matrix printed before the weights
  std::function<double(const double*, const double*)> product;
  // g = H on x; returns the vector the quotient is taken over.
  std::function<const double*(const double* x, double* g)> sigma;
  // x corrected by r after the DIIS step (x += r / D, and any normalisation).
  std::function<void(double* x, const double* r)> correct;
  const char* line = nullptr;  // the line of E and the norm of r (null: " iter=..: E=.., g=..")
  bool quiet = false;          // no lines, and at the pass limit NaN returned rather than the stop
};

// The start of the one-state drivers: the roots of H (packed, n of them) by
// Jacobi into the vectors V and energies e, " E1:" and the first `shown`
// energies printed, and with `vectors` " T1:" and those vectors.
void state_guess(double* H, double* V, double* e, int n, int shown, bool vectors);

// Iterates x (in place; g the residual's room, L doubles) until the norm of
// r is at most s.converged, returning E; at the pass limit it stops with
// the driver's not-converged line. The ring keeps its vectors from call to
// call: the caller sets it up (or resets n and slot) for a new state.
double state_diis(const StateDiis& s, DiisRing& ring, double* x, double* g);

}  // namespace qv
