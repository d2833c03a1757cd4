// Entry points of the QM parameters that are not built yet.
#include "control/runtime/process.hpp"
#include "models/qm/parameters/parameters.hpp"

namespace qv {

int inpqm(const char*, const char*, const char*, int) { not_available("the QM parameter input"); }

}  // namespace qv
