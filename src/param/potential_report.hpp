// Report files of the reference potentials and the remaining errors at the
// points of every training molecule that has points.
#pragma once

#include "param/objective.hpp"

namespace qv {

// Master. pattern: "%s" takes the molecule name and "%d" the index (0 the
// reference values, 1 the errors; without "%d" both blocks go to one file).
// Empty: nothing. A pattern of other conversions or a file that cannot be
// opened is reported in one line and skipped; the fit goes on.
void param_fesp(const char* pattern, const FitRun& run);

}  // namespace qv
