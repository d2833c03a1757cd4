// Entry points of the parametrisation area that are not built yet.
#include "control/runtime/process.hpp"
#include "param/param.hpp"

namespace qv {

void DMType() { not_available("task DMTYPE"); }
void FmTest() { not_available("task FMTEST"); }

}  // namespace qv
