// Entry points of the geometry drivers that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/drivers/drivers.hpp"

namespace qv {

void Press() { not_available("task PRESS"); }
void Steric() { not_available("task STERIC"); }

}  // namespace qv
