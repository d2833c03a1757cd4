// Entry points of the molecular-basis area that are not built yet.
#include "control/runtime/process.hpp"
#include "molbf/molbf.hpp"

namespace qv {

void MolDF() { not_available("task MOLDF"); }

}  // namespace qv
