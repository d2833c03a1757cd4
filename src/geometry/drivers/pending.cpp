// Entry points of the geometry drivers that are not built yet.
#include "control/runtime/process.hpp"
#include "geometry/drivers/drivers.hpp"

namespace qv {

void Anharmonic() { not_available("task ANHARMONIC"); }
void Conical() { not_available("task CONICAL"); }
void Loop() { not_available("task LOOP"); }
void Press() { not_available("task PRESS"); }
void Steric() { not_available("task STERIC"); }

}  // namespace qv
