// The fit report: per molecule the residual norms of its sections (or every
// element), then the reaction errors and the restraint penalties.
#pragma once
#include <cstdint>

#include "param/objective.hpp"

namespace qv {

// Master only. A of run's nfun reactions are atomisation reactions; full
// prints every element.
void param_print(const FitRun& run, const double* x, int A, int full);

}  // namespace qv
