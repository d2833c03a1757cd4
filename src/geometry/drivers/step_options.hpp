// The options of the optimiser steps (OptimRN3 and OptimX), read from the
// "Opt." records by the master at every call: the user's options written by
// inpopt and the counters the steps keep between calls.
#pragma once
#include <cstdint>

namespace qv {

struct StepOptions {
  int32_t exact = 0, gterm = 0, symm = 0, fragment = 0, saddle = 0, follow = 0, maxsteps = 0, step = -1;
  int32_t nfix = 0, noise = 0, grid = 0, loggmin = 0, newgrid = 0, print = 0;
  double tol[2] = {0, 0};    // largest gradient, largest displacement
  double trust[3] = {0, 0, 0};  // opt::kTrustMax, kTrustMin, kTrustNow
  double wr[3] = {0, 0, 0};  // metric weights of stretches, bends, torsions
};

enum class StepKind {
  kInternal,   // OptimRN3: also gterm, the metric weights, the fixed coordinates and noise
  kCartesian,  // OptimX: also the symmetry and fragment flags
};

// Master only: the options of a step of the given kind from their records;
// the others keep their defaults.
StepOptions read_step_options(StepKind kind);

}  // namespace qv
