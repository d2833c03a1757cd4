// Entry points of the structure, fragment and dynamics tasks that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/dynamics/dynamics.hpp"

namespace qv {

void Dimer() { not_available("task DIMER"); }

}  // namespace qv
